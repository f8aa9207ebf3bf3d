#include "Tessera.FileLabel.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// One pixel per character keeps the expected widths readable.
int CharWidth(const QString &Text) { return static_cast<int>(Text.size()); }

TEST(SplitPath, PiecesBetweenDelimiters) {
  struct TCase {
    QString Text;
    QString Delimiter;
    QStringList Expected;
  };
  const QString Long = QString(300, QLatin1Char('x'));
  const TCase Cases[] = {
      {"a\\b\\", "\\", {"a", "b", ""}},
      {"abc", "\\", {"abc"}},
      {"", "/", {""}},
      {"/usr//lib", "/", {"", "usr", "", "lib"}},
      {Long + "/y", "/", {Long, "y"}},
      {"a::b", "::", {"a", "b"}},
  };
  for (const TCase &Case : Cases) {
    QStringList Parts{"kept"};
    SplitPath(Case.Text, Case.Delimiter, Parts);
    EXPECT_EQ(Parts, QStringList{"kept"} + Case.Expected) << Case.Text.toStdString();
  }
}

TEST(ShortenPath, KeepsHeadInnermostFoldersAndFileName) {
  struct TCase {
    const char *Path;
    const char *Delimiter;
    int MaxWidth;
    const char *Expected;
  };
  const TCase Cases[] = {
      // fits: unchanged, whatever its length
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 33, "C:\\Data\\Projects\\2020\\report.db3"},
      // room for the drive, the ellipsis and one folder, not two
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 22, "C:\\...\\2020\\report.db3"},
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 31, "C:\\...\\Projects\\2020\\report.db3"},
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 30, "C:\\...\\2020\\report.db3"},
      // the drive does not fit beside the ellipsis and the file name
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 17, "...\\report.db3"},
      // the file name with the ellipsis reaches the width: the file name alone
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 14, "report.db3"},
      {"C:\\Data\\Projects\\2020\\report.db3", "\\", 5, "report.db3"},
      // without a drive the walk may take the first folder too
      {"Data\\Projects\\report.db3", "\\", 23, "...\\Projects\\report.db3"},
      // an absolute Linux path keeps its root as the head
      {"/home/anna/projects/2020/report.db3", "/", 25, "/.../2020/report.db3"},
      {"/home/anna/projects/2020/report.db3", "/", 15, ".../report.db3"},
      {"", "/", 0, ""},
  };
  for (const TCase &Case : Cases) {
    EXPECT_EQ(ShortenPath(QString::fromUtf8(Case.Path), QString::fromUtf8(Case.Delimiter), CharWidth, Case.MaxWidth),
              QString::fromUtf8(Case.Expected))
        << Case.Path << " in " << Case.MaxWidth;
  }
}

TEST(ShortenPath, FolderWhoseWidthMeetsTheLimitExactlyIsTaken) {
  // "/" + ".../" + "b/" + "f" = 8: accepted at 8, refused at 7
  EXPECT_EQ(ShortenPath("/a/b/f", "/", CharWidth, 6), "/a/b/f");
  EXPECT_EQ(ShortenPath("/aaaa/b/f", "/", CharWidth, 8), "/.../b/f");
  EXPECT_EQ(ShortenPath("/aaaa/b/f", "/", CharWidth, 7), "/.../f");
}

TEST(ShortenFileName, MeasuresWithTheLabelFont) {
  QFont Font = QApplication::font();
  const QString Path = QStringLiteral("/home/anna/projects/2020/some/deeper/folders/report.db3");
  const QFontMetrics Metrics(Font);
  const int MaxWidth = Metrics.horizontalAdvance(QStringLiteral("/.../folders/report.db3")) + 1;
  const QString Short = ShortenFileName(Path, MaxWidth, nullptr, Font);
  EXPECT_TRUE(Short.startsWith("/.../")) << Short.toStdString();
  EXPECT_TRUE(Short.endsWith("/report.db3")) << Short.toStdString();
  EXPECT_LE(Metrics.horizontalAdvance(Short), MaxWidth);
}

} // namespace
