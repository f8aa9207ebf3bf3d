/*
 * Checks that an editor announces its Modified property to observers just when SetModified changes
 * the value, with a stub editor and a listener that records the names.
 */
#include "Orlo.SQLite3.Editor.Base.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class TFixedEditor : public TSQLiteBaseEditor {
public:
  void GetSQL(QStringList &SQL) override { SQL << QStringLiteral("SELECT 1"); }
};

class THeard : public QObject {
public:
  TPropertyChangedEvent Event() { return TPropertyChangedEvent(this, &THeard::Changed); }
  QStringList Names;

private:
  void Changed(QObject *, const QString &Name) { Names << Name; }
};

TEST(SQLiteBaseEditor, ModifiedAnnouncesOnlyChanges) {
  TFixedEditor Editor;
  THeard Heard;
  Editor.AddObserver(Heard.Event());
  // The editor starts unmodified, so two of the four calls change nothing and two names arrive.
  Editor.SetModified(false);
  Editor.SetModified(true);
  Editor.SetModified(true);
  Editor.SetModified(false);
  EXPECT_EQ(Heard.Names, QStringList({"Modified", "Modified"}));
  EXPECT_FALSE(Editor.Modified());
}

} // namespace
