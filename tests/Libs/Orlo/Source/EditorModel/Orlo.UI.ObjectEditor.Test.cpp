/*
 * These tests build object editors through a recording builder installed as the object editor
 * class, then compare its log, rows and buffer with what a view model should give. The fixture's
 * context hands over the view model chosen by the test, or none. A test builds the editor, gives
 * its helper a source object, changes the buffer as a user would, and calls Apply, Cancel, Reset
 * or Ok. The builder and the property editors are registered outside the fixture, so they are set
 * up before each test and taken back after it.
 */
#include "EditorModelTestClasses.h"

#include "Orlo.UI.ObjectEditor.h"

#include "Platform.SysUtils.h"
#include "TestSupport.DialogAnswerer.h"

#include <gtest/gtest.h>

using namespace EditorModelTest;

namespace {

/// A context whose view model is made by a test.
class TTestContext : public TObjectEditorContext {
public:
  // Left empty, it makes CreateViewModel return null, and the editor has to work from the class's
  // published properties alone.
  std::function<std::unique_ptr<TObjectViewModel>()> MakeViewModel;
  // Class names of the objects passed to SetDefault, in call order, so a test can tell how often
  // and for what defaults were asked.
  QStringList Defaults;
  std::unique_ptr<TObjectViewModel> CreateViewModel(const QMetaObject *) override {
    return MakeViewModel ? MakeViewModel() : nullptr;
  }
  void SetDefault(QObject *Source) override { Defaults << ClassName(Source); }
};

// Members are destroyed in reverse order of declaration, so Container, into which the editors are
// built, goes before Builder. Objects local to a test body die earlier than both, while the editor
// still exists.
class ObjectEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterClass<TPlain>();
    RegisterClass<TPlainChild>();
    RegisterClass<TOwner>();
    // The previous class is kept for TearDown. Builder is a member of this fixture, so leaving it
    // installed would leave a dangling pointer for the next test.
    FPrevious = SetObjectEditorClass(&Builder);
    // With both registered, a property whose descriptor names no editor is expected to get
    // TAnyEditor; TForcedEditor appears only where a descriptor asks for it.
    TObjectEditor::RegisterPropertyEditor<TForcedEditor>();
    TObjectEditor::RegisterPropertyEditor<TAnyEditor>();
    Context = std::make_shared<TTestContext>();
  }
  void TearDown() override {
    TObjectEditor::UnregisterPropertyEditors();
    SetObjectEditorClass(FPrevious);
  }

  /// Builds an editor of Class into Container with the context's view model.
  TRecordingHelper *Build(const QMetaObject *Class,
                          std::function<std::unique_ptr<TObjectViewModel>()> MakeViewModel = {}) {
    // Set on each call, so a factory from an earlier call never leaks into an editor built without
    // one.
    Context->MakeViewModel = std::move(MakeViewModel);
    TObjectEditorHelper *Helper = nullptr;
    TObjectEditor::MakeObjectView(Class, &Container, Context, Helper);
    // The cast is unchecked and holds only while the installed Builder makes TRecordingHelper
    // objects.
    return static_cast<TRecordingHelper *>(Helper);
  }

  TRecordingBuilder Builder;
  QObject Container;
  std::shared_ptr<TTestContext> Context;

private:
  TObjectEditor *FPrevious = nullptr;
};

// Each pair is a property name and its attribute text, such as "Page=A,Label=N". The descriptors
// are added in the order given, which decides the order of pages and rows. A text without Label
// gives a property without a label.
std::unique_ptr<TObjectViewModel> ViewModelWith(std::initializer_list<std::pair<const char *, QString>> Items) {
  auto VM = std::make_unique<TObjectViewModel>();
  for (const auto &[Name, Text] : Items)
    VM->Add<TProperty>(QString::fromLatin1(Name), Text);
  return VM;
}

} // namespace

TEST_F(ObjectEditorTest, NoDescriptorsShowsEveryPublishedPropertyOnOnePage) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject);
  EXPECT_EQ(Builder.Lines(QStringLiteral("Row")),
            (QStringList{QStringLiteral("Row Name TAnyEditor"), QStringLiteral("Row Count TAnyEditor"),
                         QStringLiteral("Row Flag TAnyEditor")}));
  EXPECT_EQ(Builder.Lines(QStringLiteral("Label")),
            (QStringList{QStringLiteral("Label Name"), QStringLiteral("Label Count"), QStringLiteral("Label Flag")}));
  EXPECT_TRUE(Builder.Lines(QStringLiteral("PageList")).isEmpty());
  // A single page needs no choice between pages: no page list is logged and the tabs are off. The
  // page itself still exists, under an empty name.
  EXPECT_EQ(Builder.Lines(QStringLiteral("PageControl")), QStringList{QStringLiteral("PageControl tabs=0")});
  EXPECT_EQ(Helper->Pages(), QStringList{QString()});
  EXPECT_EQ(Builder.Lines(QStringLiteral("Align")), QStringList{QStringLiteral("Align 3")});
  EXPECT_EQ(Builder.Lines(QStringLiteral("Buttons")), QStringList{QStringLiteral("Buttons 1110")});
  // Built with buttons: buffered, and a fresh instance is the buffer until a source is set.
  EXPECT_TRUE(Helper->Buffered());
  ASSERT_NE(Helper->Buffer(), nullptr);
  EXPECT_EQ(Helper->Buffer()->metaObject(), &TPlain::staticMetaObject);
  // Exactly one call: the defaults are asked for the fresh instance that serves as the buffer.
  EXPECT_EQ(Context->Defaults, QStringList{QStringLiteral("TPlain")});
  EXPECT_EQ(Builder.Log.first(), QStringLiteral("Clear"));
  EXPECT_EQ(Builder.Log.last(), QStringLiteral("Finish"));
}

TEST_F(ObjectEditorTest, PagesByFirstUseIgnoringCaseAndGroupsWithin) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject, [] {
    return ViewModelWith({{"Name", QStringLiteral("Page=A,Label=N")},
                          {"Count", QStringLiteral("Page=B,Group=G,AlignToClient=true")},
                          {"Flag", QStringLiteral("Page=a")},
                          {"Missing", QStringLiteral("Page=C,Label=M")}});
  });
  // Four descriptors give three pages: "a" matches the existing "A", keeps the first spelling and
  // opens no page of its own.
  EXPECT_EQ(Helper->Pages(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  EXPECT_EQ(Builder.Lines(QStringLiteral("PageList")).size(), 1);
  EXPECT_EQ(Builder.Lines(QStringLiteral("PageControl")), QStringList{QStringLiteral("PageControl tabs=1")});
  // A property without Group goes to a group with an empty name. The last digit is 1 just for the
  // group holding the property with AlignToClient=true.
  EXPECT_EQ(Builder.Lines(QStringLiteral("Group")),
            (QStringList{QStringLiteral("Group A/ 0"), QStringLiteral("Group B/G 1"), QStringLiteral("Group C/ 0")}));
  // Flag (page "a") stands on page A; the descriptor of no published property gets no row and no label.
  EXPECT_EQ(Builder.Lines(QStringLiteral("EndGroup")),
            (QStringList{QStringLiteral("EndGroup 2"), QStringLiteral("EndGroup 1"), QStringLiteral("EndGroup 0")}));
  // Just "N": Count and Flag have descriptors without a Label, and a descriptor gets none by
  // default.
  EXPECT_EQ(Builder.Lines(QStringLiteral("Label")), QStringList{QStringLiteral("Label N")});
  // Two rows on page A and one on page B; page C has none. The assertion guards the indexing
  // below.
  ASSERT_EQ(Builder.Rows.size(), 2u + 1u);
  // Rows are built group by group, not in descriptor order: Flag is the third descriptor but the
  // second row, since it joins Name on page A before page B is begun.
  EXPECT_EQ(Builder.Rows[1]->objectName(), QStringLiteral("Flag"));
  // The row's parent is its group and the group's parent is the page container, which is also
  // found by "a".
  EXPECT_EQ(Builder.Rows[1]->parent()->parent(), Helper->GetContainer(QStringLiteral("a")));
}

TEST_F(ObjectEditorTest, HiddenAndForcedEditors) {
  Build(&TPlain::staticMetaObject, [] {
    // "FALSE" hides Name, as letter case does not matter. "No" is not a boolean word, so Count
    // stays visible.
    auto VM = ViewModelWith({{"Name", QStringLiteral("ShowInEditor=FALSE")},
                             {"Count", QStringLiteral("ShowInEditor=No")},
                             {"Flag", QString()}});
    VM->GetPropertyByName(QStringLiteral("Flag"))->SetEditorClass(&TForcedEditor::staticMetaObject);
    return VM;
  });
  EXPECT_EQ(Builder.Lines(QStringLiteral("Row")),
            (QStringList{QStringLiteral("Row Count TAnyEditor"), QStringLiteral("Row Flag TForcedEditor")}));
  // The forced editor asks for a separator between itself and its neighbour.
  EXPECT_EQ(Builder.Lines(QStringLiteral("Separator")).size(), 1);
}

TEST_F(ObjectEditorTest, ResetButtonAloneGivesNoButtonsAndAnUnbufferedEditor) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject, [] {
    auto VM = ViewModelWith({{"Name", QString()}});
    // Of the four buttons only Reset stays on, and that alone is not enough to show a button row
    // or to create a buffer.
    VM->ShowOkButton = VM->ShowCancelButton = VM->ShowApplyButton = false;
    VM->ShowResetButton = true;
    return VM;
  });
  EXPECT_TRUE(Builder.Lines(QStringLiteral("Buttons")).isEmpty());
  EXPECT_FALSE(Helper->Buffered());
  TPlain Source;
  Helper->SetSource(&Source);
  // Without a buffer the helper works on the source itself, so edits reach it at once and there is
  // nothing to apply.
  EXPECT_EQ(Helper->Buffer(), &Source);
  auto *Editor = Helper->findChild<TRecordingPropertyHelper *>();
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->Source(), &Source);
  // A change of the object reaches the helper.
  Source.SetName(QStringLiteral("x"));
  // Updates records the name of the changed property.
  EXPECT_EQ(Helper->Updates.last(), QStringLiteral("Name"));
}

// An edited object destroyed before its editor is forgotten: the editor no longer refers to it.
TEST_F(ObjectEditorTest, SourceDestroyedBeforeTheEditorIsForgotten) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject, [] {
    auto VM = ViewModelWith({{"Name", QString()}});
    // With these three off the editor is unbuffered, so one object is source, buffer and the
    // property editor's source together. Its destruction has to clear all three references.
    VM->ShowOkButton = VM->ShowCancelButton = VM->ShowApplyButton = false;
    return VM;
  });
  auto Source = std::make_unique<TPlain>();
  Helper->SetSource(Source.get());
  auto *Editor = Helper->findChild<TRecordingPropertyHelper *>();
  Source.reset();
  EXPECT_EQ(Helper->Source(), nullptr);
  EXPECT_EQ(Helper->Buffer(), nullptr);
  EXPECT_EQ(Editor->Source(), nullptr);
  // A new source binds again.
  TPlain Other;
  Helper->SetSource(&Other);
  EXPECT_EQ(Editor->Source(), &Other);
  // Other is a local that dies before the fixture's Container, so it is released from the editor
  // first.
  Helper->SetSource(nullptr);
}

TEST_F(ObjectEditorTest, BothListAndTabsOffIsRefused) {
  EXPECT_THROW(Build(&TPlain::staticMetaObject,
                     [] {
                       auto VM = ViewModelWith({{"Name", QString()}});
                       // The refusal comes during the build and does not depend on the number of
                       // pages: this view model has just one.
                       VM->ShowList = VM->ShowTabs = false;
                       return VM;
                     }),
               EAssertionFailed);
}

TEST_F(ObjectEditorTest, ApplyCopiesTheBufferAndRebindsAFreshClone) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject);
  TPlain Source;
  Source.SetName(QStringLiteral("old"));
  Helper->SetSource(&Source);
  auto *Buffer = static_cast<TPlain *>(Helper->Buffer());
  ASSERT_NE(Buffer, &Source);
  EXPECT_EQ(Buffer->Name(), QStringLiteral("old"));
  Buffer->SetName(QStringLiteral("new"));
  // The buffer is a clone, so the edit stays in it until Apply.
  EXPECT_EQ(Source.Name(), QStringLiteral("old"));
  Helper->Apply();
  EXPECT_EQ(Source.Name(), QStringLiteral("new"));
  // Fetched again because Apply is expected to put a new clone in place; the pointer taken before
  // must not be used from here on.
  auto *Fresh = static_cast<TPlain *>(Helper->Buffer());
  EXPECT_EQ(Fresh->Name(), QStringLiteral("new"));
  auto *Editor = Helper->findChild<TRecordingPropertyHelper *>();
  // The property editors have to follow the new buffer, otherwise later edits would go to the old
  // one and be lost.
  EXPECT_EQ(Editor->Source(), Fresh);
}

TEST_F(ObjectEditorTest, CancelRestoresTheBufferAndAlwaysFiresTheEvent) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject);
  int Cancels = 0;
  Helper->OnCancelChanges = TNotifyEvent(&Builder, &Cancels, [&Cancels](QObject *) { ++Cancels; });
  TPlain Source;
  Source.SetCount(5);
  Helper->SetSource(&Source);
  // Drops whatever setting the source logged, so that the check below sees only what Cancel does.
  Helper->Updates.clear();
  Helper->Cancel(nullptr);
  EXPECT_EQ(Cancels, 1);
  // The buffer did not differ from the source, so nothing is refreshed, yet the event above has
  // fired.
  EXPECT_TRUE(Helper->Updates.isEmpty());
  static_cast<TPlain *>(Helper->Buffer())->SetCount(9);
  Helper->Cancel(nullptr);
  // The changed count 9 is thrown away and the buffer again holds the source's 5. This time a
  // refresh is logged, under an empty property name.
  EXPECT_EQ(static_cast<TPlain *>(Helper->Buffer())->Count(), 5);
  EXPECT_EQ(Source.Count(), 5);
  EXPECT_EQ(Cancels, 2);
  EXPECT_TRUE(Helper->Updates.contains(QString()));
}

TEST_F(ObjectEditorTest, CustomApplyRunsAfterEventEvenWhenApplyRaises) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject);
  TPlain Source;
  Helper->SetSource(&Source);
  QStringList Calls;
  // Hands the copying over to OnApplyChanges; the helper then does not write the buffer to the
  // source itself.
  Helper->CustomApplyChanges = true;
  Helper->BeforeApplyChanges = [&](QObject *, QObject *S, QObject *T) {
    EXPECT_EQ(S, &Source);
    EXPECT_EQ(T, Helper->Buffer());
    Calls << QStringLiteral("before");
  };
  Helper->AfterApplyChanges = [&](QObject *, QObject *, QObject *) { Calls << QStringLiteral("after"); };
  Helper->OnApplyChanges = [&](QObject *, QObject *, QObject *) {
    Calls << QStringLiteral("apply");
    // The exception must reach the caller of Apply, but only after AfterApplyChanges has run.
    throw Exception(QStringLiteral("refused"));
  };
  static_cast<TPlain *>(Helper->Buffer())->SetName(QStringLiteral("edited"));
  // Kept to compare identity: a reload would put another object in its place, and the user's
  // unsaved input would be gone.
  QObject *BufferBefore = Helper->Buffer();
  EXPECT_THROW(Helper->Apply(), Exception);
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("before"), QStringLiteral("apply"), QStringLiteral("after")}));
  EXPECT_EQ(Helper->Buffer(), BufferBefore); // no reload after the failure
  EXPECT_TRUE(Source.Name().isEmpty());

  // A handler that does nothing leaves the source unchanged and reloads the buffer from it.
  Helper->OnApplyChanges = [](QObject *, QObject *, QObject *) {};
  // Returning normally counts as success, so the reload follows and "edited" disappears from the
  // buffer, since the source never received it.
  Helper->Apply();
  EXPECT_TRUE(Source.Name().isEmpty());
  EXPECT_TRUE(static_cast<TPlain *>(Helper->Buffer())->Name().isEmpty());
}

TEST_F(ObjectEditorTest, ResetAsksAndResetsOnlyTheBuffer) {
  TRecordingHelper *Helper = Build(&TOwner::staticMetaObject);
  TOwner Source;
  Source.SetCaption(QStringLiteral("kept"));
  Helper->SetSource(&Source);
  {
    // Each answerer lives for one block, so the No given here cannot serve the second question.
    // The answer is set before Reset, which asks while it runs.
    TestSupport::TDialogAnswerer Answerer;
    Answerer.AnswerMessage(mrNo);
    Helper->Reset(nullptr);
    ASSERT_EQ(Answerer.Questions.size(), 1u);
    EXPECT_EQ(Answerer.Questions[0].Text, QStringLiteral("Reset to default values?"));
    EXPECT_EQ(Answerer.Questions[0].Kind, mtWarning);
    EXPECT_EQ(Answerer.Questions[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  }
  EXPECT_EQ(static_cast<TOwner *>(Helper->Buffer())->Caption(), QStringLiteral("kept"));
  {
    TestSupport::TDialogAnswerer Answerer;
    Answerer.AnswerMessage(mrYes);
    Helper->Reset(nullptr);
  }
  // After Yes the caption is emptied in the buffer only; the source would change with a later
  // Apply.
  EXPECT_TRUE(static_cast<TOwner *>(Helper->Buffer())->Caption().isEmpty());
  EXPECT_EQ(Source.Caption(), QStringLiteral("kept"));
}

// Owned sub-objects are copied by content: the source keeps its own list through Apply, Cancel and the release
// of every buffer (the sanitizers catch a list freed twice or used after being freed).
TEST_F(ObjectEditorTest, OwnedListSurvivesApplyAndCancel) {
  auto Source = std::make_unique<TOwner>();
  TStringList *OwnList = Source->Lines();
  Source->Lines()->Add(QStringLiteral("one"));
  {
    // A form of its own instead of Container, so that the editor and its buffer are gone at the
    // end of the block and the source can be checked afterwards.
    QObject Form;
    TObjectEditorHelper *Helper = nullptr;
    Context->MakeViewModel = {};
    TObjectEditor::MakeObjectView(&TOwner::staticMetaObject, &Form, Context, Helper);
    Helper->SetSource(Source.get());
    auto *Buffer = static_cast<TOwner *>(Helper->Buffer());
    // The clone needs a list of its own; a shared one would let edits reach the source before
    // Apply.
    EXPECT_NE(Buffer->Lines(), OwnList);
    Buffer->Lines()->Add(QStringLiteral("two"));
    Helper->Apply();
    // Apply fills the source's list and does not replace it, so pointers to that list held
    // elsewhere stay valid.
    EXPECT_EQ(Source->Lines(), OwnList);
    EXPECT_EQ(OwnList->Lines(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Goes into the buffer made after Apply; Cancel drops "three" and leaves the two applied
    // lines.
    static_cast<TOwner *>(Helper->Buffer())->Lines()->Add(QStringLiteral("three"));
    Helper->Cancel(nullptr);
    EXPECT_EQ(static_cast<TOwner *>(Helper->Buffer())->Lines()->Lines(),
              (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  }
  EXPECT_EQ(Source->Lines(), OwnList);
  EXPECT_EQ(OwnList->Lines(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(ObjectEditorTest, EditObjectNamesTheFormAndReportsTheAnswer) {
  TPlain Source;
  Source.SetName(QStringLiteral("kept"));
  // Plays the user while the form is shown. Here the buffer is changed but Ok is not called, so
  // the edit is dropped with the form.
  Builder.OnShow = [](QObject *Form) {
    auto *Helper = Form->findChild<TObjectEditorHelper *>();
    ASSERT_NE(Helper, nullptr);
    static_cast<TPlain *>(Helper->Buffer())->SetName(QStringLiteral("changed"));
  };
  EXPECT_FALSE(TObjectEditor::EditObject(&Source, Context));
  EXPECT_EQ(Builder.Lines(QStringLiteral("Form")), QStringList{QStringLiteral("Form TPlain_Editor")});
  EXPECT_EQ(Source.Name(), QStringLiteral("kept"));

  // The second round both accepts the form and calls Ok, which writes the buffer to the source.
  Builder.Accept = true;
  Builder.OnShow = [](QObject *Form) {
    auto *Helper = Form->findChild<TObjectEditorHelper *>();
    static_cast<TPlain *>(Helper->Buffer())->SetName(QStringLiteral("changed"));
    Helper->Ok(nullptr);
  };
  EXPECT_TRUE(TObjectEditor::EditObject(&Source, Context));
  EXPECT_EQ(Source.Name(), QStringLiteral("changed"));
}

TEST_F(ObjectEditorTest, SourceOfAnotherClassIsRefused) {
  TRecordingHelper *Helper = Build(&TPlain::staticMetaObject);
  TOwner Other;
  EXPECT_THROW(Helper->SetSource(&Other), EAssertionFailed);
  // A descendant of the editor's class is accepted, as it has every property the editor shows.
  TPlainChild Child;
  Helper->SetSource(&Child);
  EXPECT_EQ(Helper->Source(), &Child);
  Helper->SetSource(nullptr);
}
