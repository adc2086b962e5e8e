// The generated table of what connections made inside the host may join:
// each entry is a public signal or slot that its class itself declares, under
// the signature moc gave it, and the slots whose arguments the host checks
// itself are not among them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QSlider>
#include <set>
#include <string>

#include "host/operations/connectable_members.h"

namespace vorn::uihost {
namespace {

TEST(ConnectableMembersTest, EveryEntryIsAPublicMethodOfItsOwnClass) {
  ASSERT_FALSE(connectableMembers().empty());
  std::set<std::string> seen;
  for (const ConnectableMember& member : connectableMembers()) {
    const QByteArray signature = QMetaObject::normalizedSignature(member.signature);
    const std::string name = std::string(member.declaringClass->className()) + "::" + signature.toStdString();
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second) << "listed twice";
    const int index = member.declaringClass->indexOfMethod(signature.constData());
    ASSERT_GE(index, member.declaringClass->methodOffset()) << "not a method the class itself declares";
    const QMetaMethod method = member.declaringClass->method(index);
    EXPECT_EQ(method.methodType(), member.signal ? QMetaMethod::Signal : QMetaMethod::Slot);
    EXPECT_EQ(method.access(), QMetaMethod::Public);
  }
}

TEST(ConnectableMembersTest, SlotsWithArgumentsTheHostChecksAreLeftOut) {
  const auto listed = [](const QMetaObject& meta, const char* signature) {
    for (const ConnectableMember& member : connectableMembers()) {
      if (member.declaringClass == &meta &&
          QMetaObject::normalizedSignature(member.signature) == QMetaObject::normalizedSignature(signature)) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(listed(QAbstractSlider::staticMetaObject, "setValue(int)"));
  EXPECT_TRUE(listed(QAbstractSlider::staticMetaObject, "valueChanged(int)"));
  EXPECT_TRUE(listed(QLabel::staticMetaObject, "setNum(int)"));
  EXPECT_FALSE(listed(QLabel::staticMetaObject, "setText(QString)")) << "rich text is bounded by the host";
  EXPECT_FALSE(listed(QWidget::staticMetaObject, "setStyleSheet(QString)")) << "style sheets are bounded";
  EXPECT_FALSE(listed(QCoreApplication::staticMetaObject, "quit()")) << "not served: it ends the host";
}

}  // namespace
}  // namespace vorn::uihost
