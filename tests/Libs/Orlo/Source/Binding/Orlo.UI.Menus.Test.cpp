/*
 * Checks the named actions and the menus that refer to them. A TOrloActionList creates actions and
 * finds them by exact name; each action announces the names of its changed properties to its
 * observers. A TOrloMenu keeps its items in the order they were added and links them to parents
 * and actions by name, ignoring case for the parent and for its own lookup. A parent must
 * therefore be added before its children.
 */
#include "Orlo.UI.Menus.h"

#include "BindingTestSupport.h"

#include "Orlo.UI.Actions.h"

#include <QVariant>

#include <gtest/gtest.h>

using BindingTest::RaisedMessage;

TEST(OrloActions, LookUpIsCaseSensitiveAndCaptionFollowsTheDefault) {
  TOrloActionList Actions;
  QObject Receiver;
  int Executed = 0;
  TOrloAction *New = Actions.Add(QStringLiteral("acFileNew"), QStringLiteral("New"), QStringLiteral("pngFileNew"),
                                 TNotifyEvent(&Receiver, &Receiver, [&](QObject *) { ++Executed; }), 0x4000 | 'N');
  Actions.Add(QStringLiteral("acFileOpen"), QStringLiteral("Open"), QStringLiteral("pngFileOpen"));
  EXPECT_EQ(Actions.GetItemByName(QStringLiteral("acFileNew")), New);
  EXPECT_EQ(Actions.GetItemByName(QStringLiteral("acfilenew")), nullptr);
  EXPECT_EQ(New->Caption(), QStringLiteral("New"));
  EXPECT_EQ(New->Shortcut(), TShortCut(0x4000 | 'N'));
  // The property has to carry a quint16, because code that reads it by name sees the type stored
  // in the QVariant and not the C++ return type.
  EXPECT_EQ(New->property("Shortcut").metaType(), QMetaType::fromType<quint16>());
  EXPECT_TRUE(New->Enabled());
  EXPECT_TRUE(New->Visible());
  // OnExecute() only returns the handler; the second pair of parentheses runs it, with the action
  // as sender.
  New->OnExecute()(New);
  EXPECT_EQ(Executed, 1);

  New->SetCaption(QStringLiteral("&New file"));
  EXPECT_EQ(New->Caption(), QStringLiteral("&New file"));
  // A new default caption replaces even a caption that was set explicitly just before.
  New->SetDefaultCaption(QStringLiteral("New database"));
  EXPECT_EQ(New->Caption(), QStringLiteral("New database"));
}

TEST(OrloActions, WritesAnnounceOnlyChanges) {
  TOrloAction Action;
  QObject Observer;
  QStringList Names;
  Action.AddObserver(
      TPropertyChangedEvent(&Observer, &Observer, [&](QObject *, const QString &Name) { Names << Name; }));
  // An action starts enabled, so this write changes nothing and announces nothing.
  Action.SetEnabled(true);
  Action.SetEnabled(false);
  // One call announces two names, DefaultCaption and then Caption, because the caption follows its
  // default. With the repeated image name staying silent, the five calls give four announcements.
  Action.SetDefaultCaption(QStringLiteral("Open"));
  Action.SetImageName(QStringLiteral("pngOpen"));
  Action.SetImageName(QStringLiteral("pngOpen"));
  EXPECT_EQ(Names, QStringList({QStringLiteral("Enabled"), QStringLiteral("DefaultCaption"), QStringLiteral("Caption"),
                                QStringLiteral("ImageName")}));
}

// A reason keeps the command disabled, whatever the command-state rules ask, until it is lifted; the enabled
// state is announced only when the answer of `Enabled` changes.
TEST(OrloActions, ADisabledReasonKeepsTheActionDisabledUntilLifted) {
  TOrloAction Action;
  QObject Observer;
  QStringList Names;
  Action.AddObserver(
      TPropertyChangedEvent(&Observer, &Observer, [&](QObject *, const QString &Name) { Names << Name; }));
  Action.SetHint(QStringLiteral("Opens a file"));
  EXPECT_EQ(Action.Hint(), QStringLiteral("Opens a file"));
  Action.SetDisabledReason(QStringLiteral("Not in this version."));
  EXPECT_FALSE(Action.Enabled());
  // Reading by property name must give the same combined answer as the getter, reason included.
  EXPECT_FALSE(Action.property("Enabled").toBool());
  Action.SetEnabled(true);
  EXPECT_FALSE(Action.Enabled()) << "the rules cannot enable a command that cannot run";
  EXPECT_EQ(Action.DisabledReason(), QStringLiteral("Not in this version."));
  EXPECT_EQ(Action.Hint(), QStringLiteral("Opens a file")) << "the hint stays for when it can run";
  // An empty string lifts the reason. The action becomes enabled again because the last SetEnabled
  // asked for true.
  Action.SetDisabledReason(QString());
  EXPECT_TRUE(Action.Enabled());
  Action.SetEnabled(false);
  // The action is already disabled here, so setting and lifting the reason each announce
  // DisabledReason alone. That accounts for the last two of the eight names expected below.
  Action.SetDisabledReason(QStringLiteral("Still not."));
  Action.SetDisabledReason(QString());
  EXPECT_FALSE(Action.Enabled()) << "lifting the reason leaves what the rules asked last";
  EXPECT_EQ(Names, QStringList({QStringLiteral("Hint"), QStringLiteral("DisabledReason"), QStringLiteral("Enabled"),
                                QStringLiteral("DisabledReason"), QStringLiteral("Enabled"), QStringLiteral("Enabled"),
                                QStringLiteral("DisabledReason"), QStringLiteral("DisabledReason")}));
}

TEST(OrloMenus, LookUpIgnoresCaseAndParentsComeFirst) {
  TOrloMenu Menu;
  // An empty parent name puts the item at the top level.
  Menu.AddSubItem(QStringLiteral("miFile"), QString(), QStringLiteral("File"));
  Menu.Add(QStringLiteral("miFileNew"), QStringLiteral("miFile"), QStringLiteral("acFileNew"), QStringLiteral("New"));
  // The parent is written in other letters on purpose: the separator must still count as a child
  // of miFile, which gives three children there and one item at the top.
  Menu.AddSeparator(QStringLiteral("MIFILE"));
  Menu.Add(QStringLiteral("miFileOpen"), QStringLiteral("miFile"), QStringLiteral("acFileOpen"), QStringLiteral("Open"),
           QStringLiteral("pngFileOpen"));
  EXPECT_EQ(Menu.ChildCount(QStringLiteral("miFile")), 3);
  EXPECT_EQ(Menu.ChildCount(QString()), 1);
  EXPECT_EQ(Menu.GetItemByName(QStringLiteral("mifilenew")), Menu.Items(1));

  // Items are numbered in the order of adding, across all levels: 0 File, 1 New, 2 the separator,
  // 3 Open.
  const TOrloMenuItem *Separator = Menu.Items(2);
  EXPECT_TRUE(Separator->IsSeparator());
  EXPECT_TRUE(Separator->Name().isEmpty());
  EXPECT_TRUE(Menu.Items(0)->IsSubItem());
  EXPECT_TRUE(Menu.Items(0)->ActionName().isEmpty());
  EXPECT_EQ(Menu.Items(3)->Caption(), QStringLiteral("Open"));
  EXPECT_EQ(Menu.Items(3)->ImageName(), QStringLiteral("pngFileOpen"));

  // The parent miEdit was never added, so each of the three ways of adding must fail its
  // assertion. The count of 4 afterwards shows that none of them left an item behind.
  for (const auto &Add : std::initializer_list<std::function<void()>>{
           [&] { Menu.Add(QStringLiteral("miEditCopy"), QStringLiteral("miEdit"), QString(), QStringLiteral("Copy")); },
           [&] { Menu.AddSeparator(QStringLiteral("miEdit")); },
           [&] { Menu.AddSubItem(QStringLiteral("miEditMore"), QStringLiteral("miEdit"), QStringLiteral("More")); }}) {
    EXPECT_TRUE(RaisedMessage<EAssertionFailed>(Add).contains(QStringLiteral("Assertion failure")));
  }
  EXPECT_EQ(Menu.Count(), 4);
}
