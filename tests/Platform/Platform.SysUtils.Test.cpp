#include "Platform.SysUtils.h"
#include "Platform.Events.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(PlatformSysUtils, AssertionNamesConditionFileAndLine) {
  try {
    const int Value = 1;
    ORLO_ASSERT(Value == 2);
    FAIL() << "no exception";
  } catch (const EAssertionFailed &E) {
    EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Assertion failure: Value == 2 (Platform.SysUtils.Test.cpp, line ")))
        << E.Message().toStdString();
    EXPECT_STREQ(E.what(), E.Message().toUtf8().constData());
  }
}

namespace {
class TTarget : public QObject {
public:
  int Calls = 0;
  void OnEvent(QObject *) { ++Calls; }
  void OnOther(QObject *) {}
};
} // namespace

TEST(PlatformEvents, MethodsCompareByObjectAndMethod) {
  TTarget A, B;
  const TNotifyEvent AEvent(&A, &TTarget::OnEvent);
  EXPECT_EQ(AEvent, TNotifyEvent(&A, &TTarget::OnEvent));
  EXPECT_NE(AEvent, TNotifyEvent(&B, &TTarget::OnEvent));
  EXPECT_NE(AEvent, TNotifyEvent(&A, &TTarget::OnOther));
  EXPECT_EQ(AEvent.Data(), static_cast<const void *>(&A));
  EXPECT_NE(AEvent, TNotifyEvent());
  EXPECT_EQ(TNotifyEvent(), TNotifyEvent());
  AEvent(nullptr);
  EXPECT_EQ(A.Calls, 1);
  TNotifyEvent()(nullptr); // unassigned: nothing happens
}
