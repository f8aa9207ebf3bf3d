#include "Orlo.UI.ImageTools.h"

#include "Orlo.UI.Scaling.h"

#include "Platform.DB.h"
#include "Platform.SysUtils.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <thread>

namespace {
constexpr QRgb Fuchsia = 0xFFFF00FF;

int RoundHalfEven(double Value) { return static_cast<int>(std::nearbyint(Value)); }

/// Reads Count bytes at Offset when the stream holds more than Offset + Count bytes.
bool ReadAt(QIODevice &Stream, int Offset, int Count, QByteArray &Bytes) {
  if (Stream.size() <= Offset + Count || !Stream.seek(Offset))
    return false;
  Bytes = Stream.read(Count);
  return Bytes.size() == Count;
}

quint16 Le16(const QByteArray &B, int At) {
  return static_cast<quint16>(static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8);
}

TImageFormat DetectAt(QIODevice &Stream, int Offset) {
  QByteArray B;
  if (ReadAt(Stream, Offset, 3, B) && B == QByteArray("\xFF\xD8\xFF", 3))
    return ifJPG;
  if (ReadAt(Stream, Offset, 8, B) && B == QByteArray("\x89PNG\r\n\x1A\n", 8))
    return ifPNG;
  if (ReadAt(Stream, Offset, 6, B)) {
    const QByteArray Upper = B.toUpper();
    if (Upper == "GIF87A" || Upper == "GIF89A")
      return ifGIF;
  }
  if (ReadAt(Stream, Offset, 8, B)) {
    if (B[0] == 'I' && B[1] == 'I' && Le16(B, 2) == 42)
      return ifTIFF;
    if (B[0] == 'M' && B[1] == 'M' && static_cast<unsigned char>(B[2]) == 0 && static_cast<unsigned char>(B[3]) == 42)
      return ifTIFF;
  }
  if (ReadAt(Stream, Offset, 18, B) && B[0] == 'B' && B[1] == 'M') {
    const quint32 HeaderSize = Le16(B, 14) | static_cast<quint32>(Le16(B, 16)) << 16;
    if (HeaderSize == 40 || HeaderSize == 12)
      return ifBMP;
  }
  if (ReadAt(Stream, Offset, 6, B) && Le16(B, 0) == 0 && Le16(B, 2) <= 1 && Le16(B, 4) >= 1 && Le16(B, 4) <= 255)
    return ifICO;
  return ifUnknown;
}

const char *QtFormatName(TImageFormat Format) {
  switch (Format) {
  case ifJPG:
    return "jpeg";
  case ifPNG:
    return "png";
  case ifGIF:
    return "gif";
  case ifTIFF:
    return "tiff";
  case ifBMP:
    return "bmp";
  case ifICO:
    return "ico";
  case ifUnknown:
    break;
  }
  return "";
}

/// The freedesktop icon names of the program's images (lower-case image name without "png").
const QHash<QString, QString> &ThemeIconNames() {
  static const QHash<QString, QString> Names = {
      {QStringLiteral("apply"), QStringLiteral("dialog-ok-apply")},
      {QStringLiteral("cancel"), QStringLiteral("dialog-cancel")},
      {QStringLiteral("fileopen"), QStringLiteral("document-open")},
      {QStringLiteral("filenew"), QStringLiteral("document-new")},
      {QStringLiteral("fileclose"), QStringLiteral("document-close")},
      {QStringLiteral("filecloseall"), QStringLiteral("window-close")},
      {QStringLiteral("fileexit"), QStringLiteral("application-exit")},
      {QStringLiteral("fileattach"), QStringLiteral("list-add")},
      {QStringLiteral("filesetencryptionkey"), QStringLiteral("document-encrypt")},
      {QStringLiteral("fileloadextension"), QStringLiteral("application-x-sharedlib")},
      {QStringLiteral("copy"), QStringLiteral("edit-copy")},
      {QStringLiteral("cut"), QStringLiteral("edit-cut")},
      {QStringLiteral("paste"), QStringLiteral("edit-paste")},
      {QStringLiteral("clear"), QStringLiteral("edit-clear")},
      {QStringLiteral("selectall"), QStringLiteral("edit-select-all")},
      {QStringLiteral("deleteitem"), QStringLiteral("edit-delete")},
      {QStringLiteral("find"), QStringLiteral("edit-find")},
      {QStringLiteral("findnext"), QStringLiteral("go-down")},
      {QStringLiteral("findprev"), QStringLiteral("go-up")},
      {QStringLiteral("replace"), QStringLiteral("edit-find-replace")},
      {QStringLiteral("print"), QStringLiteral("document-print")},
      {QStringLiteral("preview"), QStringLiteral("document-print-preview")},
      {QStringLiteral("pagesetup"), QStringLiteral("document-properties")},
      {QStringLiteral("printsetup"), QStringLiteral("printer")},
      {QStringLiteral("first"), QStringLiteral("go-first")},
      {QStringLiteral("prev"), QStringLiteral("go-previous")},
      {QStringLiteral("next"), QStringLiteral("go-next")},
      {QStringLiteral("last"), QStringLiteral("go-last")},
      {QStringLiteral("executesql"), QStringLiteral("media-playback-start")},
      {QStringLiteral("executescript"), QStringLiteral("media-playback-start")},
      {QStringLiteral("buildandexecutesql"), QStringLiteral("media-playback-start")},
      {QStringLiteral("stopquery"), QStringLiteral("media-playback-stop")},
      {QStringLiteral("loadsqlscript"), QStringLiteral("document-open")},
      {QStringLiteral("loadscript"), QStringLiteral("document-open")},
      {QStringLiteral("savesqlscript"), QStringLiteral("document-save")},
      {QStringLiteral("savescript"), QStringLiteral("document-save")},
      {QStringLiteral("newscript"), QStringLiteral("document-new")},
      {QStringLiteral("newsqltab"), QStringLiteral("tab-new")},
      {QStringLiteral("closesqltab"), QStringLiteral("tab-close")},
      {QStringLiteral("tab"), QStringLiteral("tab-new")},
      {QStringLiteral("databaserefresh"), QStringLiteral("view-refresh")},
      {QStringLiteral("databasereopen"), QStringLiteral("view-refresh")},
      {QStringLiteral("databasevacuum"), QStringLiteral("edit-clear-all")},
      {QStringLiteral("databasecheck"), QStringLiteral("dialog-ok")},
      {QStringLiteral("databaserepair"), QStringLiteral("tools-wizard")},
      {QStringLiteral("databasebackup"), QStringLiteral("document-save-as")},
      {QStringLiteral("databaseconnected"), QStringLiteral("network-connect")},
      {QStringLiteral("databaseaccesserror"), QStringLiteral("dialog-error")},
      {QStringLiteral("tables"), QStringLiteral("view-list-details")},
      {QStringLiteral("table"), QStringLiteral("view-form-table")},
      {QStringLiteral("newtable"), QStringLiteral("list-add")},
      {QStringLiteral("views"), QStringLiteral("view-list-text")},
      {QStringLiteral("view"), QStringLiteral("view-preview")},
      {QStringLiteral("newview"), QStringLiteral("list-add")},
      {QStringLiteral("tree"), QStringLiteral("view-list-tree")},
      {QStringLiteral("commit"), QStringLiteral("dialog-ok")},
      {QStringLiteral("rollback"), QStringLiteral("edit-undo")},
      {QStringLiteral("begintransaction"), QStringLiteral("media-record")},
      {QStringLiteral("toolsoptions"), QStringLiteral("configure")},
      {QStringLiteral("helpcontents"), QStringLiteral("help-contents")},
      {QStringLiteral("helpabout"), QStringLiteral("help-about")},
      {QStringLiteral("fullscreen"), QStringLiteral("view-fullscreen")},
      {QStringLiteral("increasefontsize"), QStringLiteral("zoom-in")},
      {QStringLiteral("decreasefontsize"), QStringLiteral("zoom-out")},
      {QStringLiteral("tableexport"), QStringLiteral("document-export")},
      {QStringLiteral("tableimport"), QStringLiteral("document-import")},
      {QStringLiteral("bold"), QStringLiteral("format-text-bold")},
      {QStringLiteral("italic"), QStringLiteral("format-text-italic")},
      {QStringLiteral("underline"), QStringLiteral("format-text-underline")},
      {QStringLiteral("font"), QStringLiteral("preferences-desktop-font")},
      {QStringLiteral("date"), QStringLiteral("view-calendar")},
      {QStringLiteral("time"), QStringLiteral("chronometer")},
      {QStringLiteral("renamedatabase"), QStringLiteral("edit-rename")},
      {QStringLiteral("reindexalltables"), QStringLiteral("view-refresh")},
      {QStringLiteral("datatransferwizard"), QStringLiteral("tools-wizard")},
      {QStringLiteral("exporttoods"), QStringLiteral("x-office-spreadsheet")},
      {QStringLiteral("exporttosql"), QStringLiteral("text-x-sql")},
      {QStringLiteral("newvirtualtable"), QStringLiteral("insert-table")},
      {QStringLiteral("renametable"), QStringLiteral("edit-rename")},
      {QStringLiteral("reindextable"), QStringLiteral("view-refresh")},
      {QStringLiteral("emptytable"), QStringLiteral("edit-table-delete-row")},
      {QStringLiteral("recordeditor"), QStringLiteral("view-form")},
      {QStringLiteral("texteditor"), QStringLiteral("accessories-text-editor")},
      {QStringLiteral("imageeditor"), QStringLiteral("image-x-generic")},
      {QStringLiteral("hexeditor"), QStringLiteral("application-x-executable")},
      {QStringLiteral("setcellstovalue"), QStringLiteral("insert-text")},
      {QStringLiteral("setcellstonull"), QStringLiteral("edit-clear")},
      {QStringLiteral("selectcolumns"), QStringLiteral("edit-table-insert-column-right")},
      {QStringLiteral("generaterandomdata"), QStringLiteral("randomize")},
      {QStringLiteral("formatsql"), QStringLiteral("format-text-code")},
      {QStringLiteral("buildsql"), QStringLiteral("code-block")},
      {QStringLiteral("commenttext"), QStringLiteral("edit-comment")},
      {QStringLiteral("savelayout"), QStringLiteral("document-save-as")},
      {QStringLiteral("loadlayout"), QStringLiteral("document-open")},
      {QStringLiteral("savepoint"), QStringLiteral("bookmark-new")},
      {QStringLiteral("releasesavepoint"), QStringLiteral("dialog-ok-apply")},
      {QStringLiteral("rollbacktosavepoint"), QStringLiteral("edit-undo")},
      {QStringLiteral("databaseddlcompare"), QStringLiteral("vcs-diff")},
      {QStringLiteral("chart"), QStringLiteral("office-chart-bar")},
      {QStringLiteral("tesserahomepage"), QStringLiteral("go-home")},
      {QStringLiteral("sqliteonlinehelp"), QStringLiteral("help-browser")},
      {QStringLiteral("sqlitehomepage"), QStringLiteral("internet-web-browser")},
      {QStringLiteral("sendfeedback"), QStringLiteral("mail-message-new")},
      {QStringLiteral("checkfornewversion"), QStringLiteral("system-software-update")},
      {QStringLiteral("generatestatement"), QStringLiteral("code-function")},
  };
  return Names;
}

/// The icon files of one installed theme by icon name, with the pixel size of their folder (0 for scalable).
class TThemeIndex {
public:
  explicit TThemeIndex(const QString &ThemeFolder) {
    const QString Root = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("icons/") + ThemeFolder, QStandardPaths::LocateDirectory);
    if (Root.isEmpty())
      return;
    static const QRegularExpression SizePattern(QStringLiteral("^(\\d+)(x\\d+)?$"));
    QDirIterator It(Root, {QStringLiteral("*.svg"), QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (It.hasNext()) {
      const QString Path = It.next();
      int Size = 0;
      for (const QString &Part : QStringView(Path).mid(Root.size()).toString().split(QLatin1Char('/'))) {
        const auto Match = SizePattern.match(Part);
        if (Match.hasMatch())
          Size = Match.captured(1).toInt();
      }
      FFiles[It.fileInfo().completeBaseName()].append({Size, Path});
    }
  }

  /// The file of Name best fitting Size (the exact size, else the smallest larger, else scalable, else largest).
  QString Find(const QString &Name, int Size) const {
    const auto Found = FFiles.constFind(Name);
    if (Found == FFiles.cend())
      return QString();
    QString Best;
    int BestSize = -1;
    for (const auto &[FileSize, Path] : *Found) {
      if (FileSize == Size)
        return Path;
      const auto Rank = [Size](int S) { return S > Size ? 1000000 - S : (S == 0 ? 500000 : S); };
      if (BestSize < 0 || Rank(FileSize) > Rank(BestSize)) {
        Best = Path;
        BestSize = FileSize;
      }
    }
    return Best;
  }

private:
  QHash<QString, QList<std::pair<int, QString>>> FFiles;
};

const TThemeIndex &Breeze() {
  static const TThemeIndex Index(QStringLiteral("breeze"));
  return Index;
}

const TThemeIndex &Tango() {
  static const TThemeIndex Index(QStringLiteral("Tango"));
  return Index;
}

/// Qt resource images below ":/images" by lower-case base name.
const QHash<QString, QString> &ResourceIndex() {
  static const QHash<QString, QString> Index = [] {
    QHash<QString, QString> Result;
    QDirIterator It(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
    while (It.hasNext()) {
      const QString Path = It.next();
      Result.insert(It.fileInfo().completeBaseName().toLower(), Path);
    }
    return Result;
  }();
  return Index;
}

QImage RenderFile(const QString &Path, int Size) {
  QImageReader Reader(Path);
  if (Path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
    Reader.setScaledSize(QSize(Size, Size));
  QImage Image = Reader.read();
  if (Image.isNull())
    return Image;
  if (Image.width() != Size || Image.height() != Size)
    Image = Image.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

/// A program image by name ("pngApply_16", "pngApply_16_h", any case): a Qt resource of that name; else a
/// resource of the name without size and variant ("pngApply") drawn at the size; else the icon the table names,
/// from Breeze, then Tango; the disabled ("_d") or hot ("_h") variant is made from the picture found. A null image
/// when there is none.
QImage FindProgramImage(const QString &ResourceName) {
  const QString Lower = ResourceName.toLower();
  if (const auto Found = ResourceIndex().constFind(Lower); Found != ResourceIndex().cend())
    return QImage(*Found).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  static const QRegularExpression Pattern(QStringLiteral("^png([a-z0-9]+?)(?:_(\\d+))?(?:_([dh]))?$"));
  const auto Match = Pattern.match(Lower);
  if (!Match.hasMatch())
    return QImage();
  const int Size = Match.captured(2).isEmpty() ? 16 : Match.captured(2).toInt();
  if (Size <= 0 || Size > 512)
    return QImage();
  if (const auto Own = ResourceIndex().constFind(QStringLiteral("png") + Match.captured(1));
      Own != ResourceIndex().cend()) {
    QImage Image = RenderFile(*Own, Size);
    if (!Image.isNull()) {
      if (Match.captured(3) == QLatin1String("d"))
        TImageTools().MakeDisabled(Image, Image);
      else if (Match.captured(3) == QLatin1String("h"))
        TImageTools().MakeHot(Image, Image);
      return Image;
    }
  }
  const QString IconName = ThemeIconNames().value(Match.captured(1));
  if (IconName.isEmpty())
    return QImage();
  for (const TThemeIndex *Theme : {&Breeze(), &Tango()}) {
    const QString Path = Theme->Find(IconName, Size);
    if (Path.isEmpty())
      continue;
    QImage Image = RenderFile(Path, Size);
    if (Image.isNull())
      continue;
    if (Match.captured(3) == QLatin1String("d"))
      TImageTools().MakeDisabled(Image, Image);
    else if (Match.captured(3) == QLatin1String("h"))
      TImageTools().MakeHot(Image, Image);
    return Image;
  }
  return QImage();
}

QImage To24Or32(const QImage &Source) {
  if (Source.depth() == 8)
    return Source.convertToFormat(QImage::Format_RGB888);
  return Source;
}
} // namespace

int TImageList::Add(const QImage &Image) {
  FImages.append(Image);
  return Count() - 1;
}

QRgb TImageTools::TransparentKey(const QImage &Bitmap) {
  if (IsEmpty(Bitmap))
    return Fuchsia;
  const QRgb TopLeft = Bitmap.pixel(0, 0) | 0xFF000000;
  const QRgb BottomLeft = Bitmap.pixel(0, Bitmap.height() - 1) | 0xFF000000;
  if (TopLeft == Fuchsia || BottomLeft == Fuchsia)
    return Fuchsia;
  return BottomLeft;
}

bool TImageTools::IsEmpty(const QImage &Bitmap) { return Bitmap.isNull() || Bitmap.width() == 0 || Bitmap.height() == 0; }

void TImageTools::MakeDisabled(const QImage &Source, QImage &Dest) {
  ORLO_ASSERT(Source.isNull() || Source.depth() == 8 || Source.depth() == 24 || Source.depth() == 32);
  if (Source.depth() == 32) {
    QImage Result = Source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < Result.height(); ++Y) {
      auto *Line = reinterpret_cast<QRgb *>(Result.scanLine(Y));
      for (int X = 0; X < Result.width(); ++X) {
        const QRgb P = Line[X];
        const int A = qAlpha(P);
        const int G = RoundHalfEven(A * (qRed(P) + qGreen(P) + qBlue(P) + 765) / 1530.0);
        Line[X] = qRgba(G, G, G, A);
      }
    }
    Dest = Result;
    return;
  }
  QImage Result = To24Or32(Source);
  const QRgb Key = TransparentKey(Source);
  for (int X = 0; X < Result.width(); ++X)
    for (int Y = 0; Y < Result.height(); ++Y) {
      const QRgb P = Result.pixel(X, Y) | 0xFF000000;
      if (P == Key)
        continue;
      const int G = RoundHalfEven((qRed(P) + qGreen(P) + qBlue(P) + 255) / 4.0);
      Result.setPixel(X, Y, qRgb(G, G, G));
    }
  Dest = Result;
}

void TImageTools::MakeHot(const QImage &Source, QImage &Dest) {
  ORLO_ASSERT(Source.isNull() || Source.depth() == 8 || Source.depth() == 24 || Source.depth() == 32);
  if (Source.depth() == 32) {
    const auto Channel = [](int C) {
      return C <= 128 ? RoundHalfEven(C * 3 / 4.0) : RoundHalfEven(C * 159 / 127.0 - 64);
    };
    QImage Result = Source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < Result.height(); ++Y) {
      auto *Line = reinterpret_cast<QRgb *>(Result.scanLine(Y));
      for (int X = 0; X < Result.width(); ++X) {
        const QRgb P = Line[X];
        Line[X] = qRgba(Channel(qRed(P)), Channel(qGreen(P)), Channel(qBlue(P)), qAlpha(P));
      }
    }
    Dest = Result;
    return;
  }
  const auto Channel = [](int C) { return std::max(0, C - (255 - C) / 3); };
  QImage Result = To24Or32(Source);
  const QRgb Key = TransparentKey(Source);
  for (int X = 0; X < Result.width(); ++X)
    for (int Y = 0; Y < Result.height(); ++Y) {
      const QRgb P = Result.pixel(X, Y) | 0xFF000000;
      if (P != Key)
        Result.setPixel(X, Y, qRgb(Channel(qRed(P)), Channel(qGreen(P)), Channel(qBlue(P))));
    }
  Dest = Result;
}

void TImageTools::GetImageFormat(QIODevice &Stream, TImageFormat &ImageFormat, int &Offset) {
  for (const int At : {0, 8}) {
    ImageFormat = DetectAt(Stream, At);
    if (ImageFormat != ifUnknown) {
      Offset = At;
      return;
    }
  }
  ImageFormat = ifUnknown;
  Offset = 0;
}

TImageFormat TImageTools::GetImageFormat(QIODevice &Stream) {
  TImageFormat Format;
  int Offset;
  GetImageFormat(Stream, Format, Offset);
  return Format;
}

TImageFormat TImageTools::GetImageFormat(const QString &FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    return ifUnknown;
  return GetImageFormat(File);
}

TImageFormat TImageTools::GetImageFormat(const QByteArray &Blob) {
  QByteArray Head = Blob.left(128);
  QBuffer Buffer(&Head);
  Buffer.open(QIODevice::ReadOnly);
  return GetImageFormat(Buffer);
}

bool TImageTools::IsSupportedFormat(TImageFormat Format) {
  return Format == ifJPG || Format == ifPNG || Format == ifGIF || Format == ifBMP || Format == ifICO;
}

bool TImageTools::IsSupportedImage(QIODevice &Stream) { return IsSupportedFormat(GetImageFormat(Stream)); }

bool TImageTools::IsSupportedImage(const QString &FileName) { return IsSupportedFormat(GetImageFormat(FileName)); }

void TImageTools::LoadPictureFromStream(TPicture &Picture, QIODevice &Stream) {
  TImageFormat Format;
  int Offset;
  GetImageFormat(Stream, Format, Offset);
  if (Format == ifUnknown || !Stream.seek(Offset)) {
    Picture.Clear();
    return;
  }
  QByteArray Data = Stream.readAll();
  QBuffer Buffer(&Data);
  Buffer.open(QIODevice::ReadOnly);
  // Data from user databases is untrusted: the reader's default allocation limit stays in force.
  QImageReader Reader(&Buffer, QtFormatName(Format));
  const QImage Image = Reader.read();
  if (Image.isNull()) {
    Picture.Clear();
    return;
  }
  Picture.SetLoaded(Image, Data, Format);
}

void TImageTools::SaveImageToStream(const TPicture &Picture, QIODevice &Stream) {
  if (Picture.IsEmpty())
    return;
  Stream.seek(0);
  if (!Picture.Data().isEmpty()) {
    Stream.write(Picture.Data());
    return;
  }
  const TImageFormat Format = Picture.Format();
  const bool Writable = Format == ifJPG || Format == ifPNG || Format == ifBMP || Format == ifICO;
  QImageWriter Writer(&Stream, Writable ? QtFormatName(Format) : "png");
  Writer.write(Picture.Image());
}

namespace {
// The blob stream of Field's value; null when the dataset opens none.
std::unique_ptr<QIODevice> OpenFieldStream(TField *Field, TBlobStreamMode Mode) {
  ORLO_ASSERT(Field != nullptr);
  if (!Field->DataSet())
    return nullptr;
  return Field->DataSet()->CreateBlobStream(Field, Mode);
}

void CheckBlobField(TField *Field) {
  ORLO_ASSERT(Field != nullptr);
  if (!qobject_cast<TBlobField *>(Field))
    throw Exception(QStringLiteral("Not a blob field"));
}
} // namespace

void TImageTools::GetImageFormat(TField *Field, TImageFormat &ImageFormat, int &Offset) {
  ImageFormat = ifUnknown;
  Offset = 0;
  CheckBlobField(Field);
  if (const std::unique_ptr<QIODevice> Stream = OpenFieldStream(Field, bmRead))
    GetImageFormat(*Stream, ImageFormat, Offset);
}

TImageFormat TImageTools::GetImageFormat(TField *Field) {
  TImageFormat Format;
  int Offset;
  GetImageFormat(Field, Format, Offset);
  return Format;
}

bool TImageTools::IsSupportedImage(TField *Field) { return IsSupportedFormat(GetImageFormat(Field)); }

void TImageTools::LoadImageFromBlobField(TPicture &Picture, TField *Field) { LoadPictureFromBlobField(Picture, Field); }

void TImageTools::SaveImageToBlobField(const TPicture &Picture, TField *Field) {
  CheckBlobField(Field);
  const std::unique_ptr<QIODevice> Stream = OpenFieldStream(Field, bmWrite);
  if (Stream)
    SaveImageToStream(Picture, *Stream);
}

void TImageTools::LoadPictureFromBlobField(TPicture &Picture, TField *Field) {
  CheckBlobField(Field);
  const std::unique_ptr<QIODevice> Stream = OpenFieldStream(Field, bmRead);
  if (!Stream) {
    Picture.Clear();
    return;
  }
  LoadPictureFromStream(Picture, *Stream);
}

void TImageTools::LoadPictureFromFile(TPicture &Picture, const QString &FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, File.errorString()));
  LoadPictureFromStream(Picture, File);
}

void TImageTools::LoadPictureFromBytes(TPicture &Picture, const QByteArray &Bytes) {
  QByteArray Copy = Bytes;
  QBuffer Buffer(&Copy);
  Buffer.open(QIODevice::ReadOnly);
  LoadPictureFromStream(Picture, Buffer);
}

void TImageTools::SaveImageToFile(const TPicture &Picture, const QString &FileName) {
  QFile File(FileName);
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, File.errorString()));
  SaveImageToStream(Picture, File);
}

QByteArray TImageTools::SaveImageToBytes(const TPicture &Picture) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  SaveImageToStream(Picture, Buffer);
  return Bytes;
}

bool TImageTools::ResourceExists(const QString &ResourceName) { return !FindProgramImage(ResourceName).isNull(); }

void TImageTools::LoadBitmapFromRCData(QImage &Bitmap, const QString &ResourceName) {
  const QImage Image = FindProgramImage(ResourceName);
  if (Image.isNull())
    throw Exception(QStringLiteral("Resource %1 not found").arg(ResourceName));
  Bitmap = Image;
}

bool TImageTools::LoadBitmapFromRCData(QImage &Bitmap, const QString &ImageName, TImageType ImageType) {
  const QString Suffix = ImageType == itDisabled ? QStringLiteral("_d")
                         : ImageType == itHot    ? QStringLiteral("_h")
                                                 : QString();
  QImage Image = FindProgramImage(ImageName + Suffix);
  if (!Image.isNull()) {
    Bitmap = Image;
    return true;
  }
  if (ImageType == itNormal)
    return false;
  Image = FindProgramImage(ImageName);
  if (Image.isNull())
    return false;
  if (ImageType == itDisabled)
    MakeDisabled(Image, Bitmap);
  else
    MakeHot(Image, Bitmap);
  return true;
}

int TImageTools::AddImageToImageList(TImageList &Images, const QString &ImageName, TImageType ImageType) {
  if (ImageName.isEmpty())
    return -1;
  QImage Bitmap;
  if (!LoadBitmapFromRCData(Bitmap, ImageName + QLatin1Char('_') + QString::number(Images.Width()), ImageType) &&
      !LoadBitmapFromRCData(Bitmap, ImageName, ImageType))
    throw Exception(QStringLiteral("Image not found: ") + ImageName);
  return Images.Add(Bitmap);
}

QImage TImageTools::CreateThumbnail(const QImage &Source, int Width, int Height, const QColor &FillColor) {
  if (Width < 1)
    throw Exception(QStringLiteral("Cannot create thumbnail: invalid width"));
  if (Height < 1)
    throw Exception(QStringLiteral("Cannot create thumbnail: invalid height"));
  QImage Result(Width, Height, QImage::Format_RGB32);
  Result.fill(FillColor);
  if (IsEmpty(Source))
    return Result;
  QPainter Painter(&Result);
  if (Source.height() <= Height && Source.width() <= Width) {
    Painter.drawImage(QPoint((Width - Source.width()) / 2, (Height - Source.height()) / 2), Source);
    return Result;
  }
  const double Ratio = static_cast<double>(Source.width()) / Source.height();
  QRect Target;
  if (Ratio > 1) {
    const int DrawnHeight = RoundHalfEven(Width / Ratio);
    Target = QRect(0, (Height - DrawnHeight) / 2, Width, DrawnHeight);
  } else {
    const int DrawnWidth = RoundHalfEven(Height * Ratio);
    Target = QRect((Width - DrawnWidth) / 2, 0, DrawnWidth, Height);
  }
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Painter.drawImage(Target, Source);
  return Result;
}

bool TImageTools::ScaleTo(const QImage &Source, QImage &Dest, int MaxSize) {
  if (Source.width() <= MaxSize || Source.height() <= MaxSize)
    return false;
  QSize NewSize;
  if (Source.width() > Source.height())
    NewSize = QSize(MaxSize, Source.height() * MaxSize / Source.width());
  else
    NewSize = QSize(Source.width() * MaxSize / Source.height(), MaxSize);
  Dest = Source.scaled(NewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return true;
}

bool TImageTools::MakeThumbnail(const QByteArray &Source, QByteArray &Dest) {
  if (!IsSupportedFormat(GetImageFormat(Source)))
    return false;
  TPicture Picture;
  LoadPictureFromBytes(Picture, Source);
  if (Picture.IsEmpty())
    return false;
  QImage Thumbnail;
  if (!ScaleTo(Picture.Image(), Thumbnail, 200))
    return false;
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  if (!QImageWriter(&Buffer, "bmp").write(Thumbnail))
    return false;
  Dest = Bytes;
  return true;
}

TImagePlacement TImageTools::ResizeImage(const QSize &GraphicSize, const QRect &R, TImageFitMode FitMode) {
  const int RW = R.width();
  const int RH = R.height();
  const int GW = GraphicSize.width();
  const int GH = GraphicSize.height();
  const bool HasGraphic = GW > 0 && GH > 0;
  TImagePlacement Result;
  switch (FitMode) {
  case imNormal:
    Result.Bounds = HasGraphic ? QRect(0, 0, GW, GH) : QRect(0, 0, 0, 0);
    break;
  case imFitWindow:
    Result.Stretch = true;
    if (HasGraphic) {
      int W;
      int H;
      if (static_cast<long long>(RW) * GH > static_cast<long long>(RH) * GW) {
        H = RH;
        W = static_cast<int>(static_cast<long long>(RH) * GW / GH);
      } else {
        W = RW;
        H = static_cast<int>(static_cast<long long>(RW) * GH / GW);
      }
      Result.Bounds = QRect((RW - W) / 2, (RH - H) / 2, W, H);
    }
    break;
  case imFitWidth:
    Result.Stretch = true;
    if (HasGraphic) {
      const int H = static_cast<int>(static_cast<long long>(RW) * GH / GW);
      Result.Bounds = QRect(0, (RH - H) / 2, RW, H);
    }
    break;
  case imStretch:
    Result.Stretch = true;
    Result.AlignClient = true;
    Result.Bounds = R;
    break;
  }
  return Result;
}

QImage TImageTools::CombineImages(const QImage &Source1, const QImage &Source2) {
  if (!IsEmpty(Source1) && !IsEmpty(Source2)) {
    if (Source1.height() != Source2.height())
      throw Exception(QStringLiteral("Image heights differ"));
    QImage Result(Source1.width() + Source2.width(), Source1.height(), QImage::Format_ARGB32_Premultiplied);
    Result.fill(Qt::transparent);
    QPainter Painter(&Result);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.drawImage(0, 0, Source1);
    Painter.drawImage(Source1.width(), 0, Source2);
    return Result;
  }
  if (!IsEmpty(Source1))
    return Source1;
  if (!IsEmpty(Source2))
    return Source2;
  return QImage();
}

QImage TImageTools::CombineImages(const QImage &Source1, const QImage &Source2, const QImage &Source3) {
  return CombineImages(CombineImages(Source1, Source2), Source3);
}

QImage TImageTools::OverlayImages(const QImage &Source, const QImage &Overlay) {
  if (IsEmpty(Overlay))
    return Source;
  if (IsEmpty(Source))
    return Overlay;
  if (Source.size() != Overlay.size())
    throw Exception(QStringLiteral("Image sizes differ"));
  QImage Result = Source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRgb Key = TransparentKey(Overlay);
  for (int Y = 0; Y < Result.height(); ++Y)
    for (int X = 0; X < Result.width(); ++X) {
      const QRgb P = Overlay.pixel(X, Y);
      if ((P | 0xFF000000) != Key && qAlpha(P) != 0)
        Result.setPixel(X, Y, P);
    }
  return Result;
}

QImage TImageTools::SimpleToCompositeImage(const QImage &Normal) {
  QImage Disabled;
  QImage Hot;
  return MakeCompositeImage(Normal, Disabled, Hot);
}

QImage TImageTools::LoadBitmap(const QString &FileName) {
  if (!QFile::exists(FileName))
    return QImage();
  TPicture Picture;
  try {
    LoadPictureFromFile(Picture, FileName);
  } catch (const Exception &) {
    return QImage();
  }
  return Picture.Image();
}

int TImageTools::FindImageIndex(const TImageList &ImageList, const QImage &Bitmap) {
  if (IsEmpty(Bitmap) || ImageList.Count() == 0)
    return -1;
  // Compare as list images are kept: key-coloured pixels are transparent.
  const auto Masked = [](const QImage &Image) {
    QImage Result = Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Result.height(); ++Y)
      for (int X = 0; X < Result.width(); ++X)
        if ((Result.pixel(X, Y) | 0xFF000000) == Fuchsia || qAlpha(Result.pixel(X, Y)) == 0)
          Result.setPixel(X, Y, 0);
    return Result;
  };
  const QImage Probe = Masked(Bitmap);
  int Best = -1;
  int BestSimilarity = -1;
  for (int Index = 0; Index < ImageList.Count(); ++Index) {
    const QImage Candidate = Masked(ImageList.Image(Index));
    int Similarity = 0;
    if (Candidate.size() == Probe.size()) {
      long long Equal = 0;
      for (int Y = 0; Y < Probe.height(); ++Y)
        for (int X = 0; X < Probe.width(); ++X)
          Equal += Candidate.pixel(X, Y) == Probe.pixel(X, Y);
      Similarity = static_cast<int>(Equal * 100 / (static_cast<long long>(Probe.width()) * Probe.height()));
    }
    if (Similarity > BestSimilarity) {
      Best = Index;
      BestSimilarity = Similarity;
    }
    if (Similarity == 100)
      return Index;
  }
  return BestSimilarity < 99 ? -1 : Best;
}

QImage TImageTools::MakeCompositeImage(const QImage &Normal, QImage &Disabled, QImage &Hot) {
  if (IsEmpty(Normal))
    return QImage();
  if (IsEmpty(Disabled))
    MakeDisabled(Normal, Disabled);
  if (IsEmpty(Hot))
    MakeHot(Normal, Hot);
  return CombineImages(CombineImages(Normal, Disabled), Hot);
}

QImage TImageTools::ScreenShot(bool ActiveWindow) {
  QScreen *Screen = QGuiApplication::primaryScreen();
  if (!Screen)
    return QImage();
  if (ActiveWindow) {
    const QWindow *Window = QGuiApplication::focusWindow();
    if (!Window)
      return QImage();
    const QRect Frame = Window->frameGeometry();
    return Screen->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height()).toImage();
  }
  return Screen->grabWindow(0).toImage();
}

namespace {

// The thread that indexes the icon themes; joined when the image tools go, before the application object does.
struct TThemeIndexing {
  std::thread Thread;
  ~TThemeIndexing() { Join(); }
  void Join() {
    if (Thread.joinable())
      Thread.join();
  }
};

TThemeIndexing &ThemeIndexing() {
  static TThemeIndexing Indexing;
  return Indexing;
}

} // namespace

void PrepareProgramImages() {
  // The index of a theme is a function-local static: a caller that needs it before the thread is done waits for
  // its construction to finish instead of building a second one.
  static const bool Started = [] {
    ThemeIndexing().Thread = std::thread([] {
      Breeze();
      Tango();
    });
    return true;
  }();
  (void)Started;
}

void InitializeImageTools() { SetImageTools(std::make_shared<TImageTools>()); }

void FinalizeImageTools() {
  ThemeIndexing().Join();
  SetImageTools(nullptr);
}
