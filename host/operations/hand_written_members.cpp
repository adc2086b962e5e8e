/*
 * Performs the layout, central-widget and dialog calls that need checks or deferral around the Qt
 * call. The adding functions share one order: resolve the argument, refuse an unsuitable adoption,
 * refuse a parent cycle, and only then change anything. A refusal therefore leaves the widgets and
 * layouts as they were. The dialog call instead hands its answer over to be given later.
 */
#include "host/operations/hand_written_members.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QWidget>

#include "host/operations/call_arguments.h"
#include "host/operations/generated_call.h"
#include "host/operations/layout_widgets.h"
#include "host/operations/object_release.h"
#include "host/operations/parent_cycles.h"

namespace vorn::uihost {

namespace {

int intArg(const nlohmann::json& value, std::string_view what) { return static_cast<int>(integerArg(value, what)); }

}  // namespace

nlohmann::json setLayoutChecked(GeneratedCall& c) {
  auto* widget = static_cast<QWidget*>(c.self);
  QLayout* layout = objectArgAs<QLayout>(c.arg(0), c.table, false, "layout");
  refuseAdoption(c, layout, "layout");
  // Installing a layout makes the widget the parent of the widgets the layout holds. If one of
  // those were the widget itself or an ancestor, the parent chain would close into a loop.
  if (layoutHoldsAncestorOf(layout, widget)) {
    throw CallRefused("the layout holds the widget itself or one of its ancestors");
  }
  widget->setLayout(layout);
  return nullptr;
}

nlohmann::json setCentralWidgetChecked(GeneratedCall& c) {
  auto* window = static_cast<QMainWindow*>(c.self);
  QWidget* central = objectArgAs<QWidget>(c.arg(0), c.table, false, "widget");
  refuseAdoption(c, central, "widget");
  if (isSelfOrAncestor(central, window)) {
    throw CallRefused("the widget is the window itself or one of its ancestors");
  }
  // QMainWindow deletes a replaced central widget; take it out first so
  // that the program's handle to it stays good.
  if (window->centralWidget() != nullptr && window->centralWidget() != central) window->takeCentralWidget();
  // Setting the widget that is already central skips the removal above.
  window->setCentralWidget(central);
  return nullptr;
}

nlohmann::json addWidgetChecked(GeneratedCall& c) {
  auto* layout = static_cast<QBoxLayout*>(c.self);
  QWidget* added = objectArgAs<QWidget>(c.arg(0), c.table, false, "widget");
  refuseAdoption(c, added, "widget");
  // Both numbers are read before the layout is touched, so a bad alignment does not leave a
  // half-finished addition.
  const int stretch = intArg(c.arg(1), "stretch");
  const int alignment = intArg(c.arg(2), "alignment");
  // A layout not yet installed on a widget has no host, so there is nothing to compare here. The
  // cycle is then caught when the layout is installed, by the check in setLayoutChecked.
  if (QWidget* host = layout->parentWidget(); host != nullptr && isSelfOrAncestor(added, host)) {
    throw CallRefused("the widget is the layout's own widget or one of its ancestors");
  }
  layout->addWidget(added, stretch, Qt::Alignment(alignment));
  followLayoutWidget(layout, added);
  return nullptr;
}

nlohmann::json addLayoutChecked(GeneratedCall& c) {
  auto* layout = static_cast<QBoxLayout*>(c.self);
  QLayout* added = objectArgAs<QLayout>(c.arg(0), c.table, false, "layout");
  refuseAdoption(c, added, "layout");
  const int stretch = intArg(c.arg(1), "stretch");
  // Two kinds of loop are possible: among the nested layouts themselves, checked here, and among
  // the widgets that `added` brings along, checked next against the host widget.
  if (isSelfOrAncestor(added, layout)) {
    throw CallRefused("the layout is the receiver itself or one of its ancestors");
  }
  if (QWidget* host = layout->parentWidget(); host != nullptr && layoutHoldsAncestorOf(added, host)) {
    throw CallRefused("the layout holds the receiver's widget or one of its ancestors");
  }
  layout->addLayout(added, stretch);
  return nullptr;
}

nlohmann::json execWithoutBlocking(GeneratedCall& c) {
  if (c.later == nullptr) throw CallRefused("no answer can come later here");
  // The call is moved out for the dialog to answer when it finishes. Setting `deferred` afterwards
  // keeps the null returned below from being sent as the answer.
  c.later->dialogs.start(static_cast<QDialog*>(c.self), c.later->call.takeForLaterAnswer());
  c.later->deferred = true;
  return nullptr;
}

}  // namespace vorn::uihost
