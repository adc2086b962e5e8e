// The program's window and dialog as plain Qt widgets in this process, with
// no host between: what the count label and the dialog's message need, what
// the fixed sizes leave them, and that the program's way of making room (the
// panel widened to the label's size hint plus both layouts' margins; the
// message wrapped, at least as wide as the dialog's layout) shows every text
// whole. Prints the figures it measures. Offscreen unless QT_QPA_PLATFORM
// names another platform (xcb under Xvfb, say): fonts, and so the figures,
// differ between platforms; what is checked holds for any font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Qt's font set-up keeps fontconfig data for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr int kPanelWidth = 100;
constexpr int kDialogWidth = 300;
const QString kMessage = "This is a custom, modern message box.";

int leftAndRight(const QLayout* layout) {
  const QMargins margins = layout->contentsMargins();
  return margins.left() + margins.right();
}

/// Where `widget` is inside `ancestor`.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
  return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

class LayoutFigures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "layout_figures_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    std::printf("platform %s, font %s\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(QApplication::font().toString()));
  }

  static void settle() { QApplication::processEvents(); }
};

// The main window: a panel of fixed width 100 holding a content widget that
// holds the button above the label, each centred.
struct MainWindow {
  QMainWindow window;
  QWidget* panel = new QWidget;
  QVBoxLayout* panelLayout = new QVBoxLayout;
  QWidget* content = new QWidget;
  QVBoxLayout* contentLayout = new QVBoxLayout;
  QLabel* label = new QLabel("Clicked: 0");
  QPushButton* button = new QPushButton("Click Me!");

  MainWindow() {
    window.setWindowTitle("Vorn Qt Example");
    window.setMinimumSize(400, 200);
    auto* central = new QWidget;
    window.setCentralWidget(central);
    auto* centralLayout = new QVBoxLayout;
    panel->setFixedHeight(200);
    panel->setFixedWidth(kPanelWidth);
    panel->setLayout(panelLayout);
    contentLayout->addWidget(button, 0, Qt::AlignCenter);
    contentLayout->addWidget(label, 0, Qt::AlignCenter);
    content->setLayout(contentLayout);
    panelLayout->addWidget(content, 0, Qt::AlignCenter);
    centralLayout->addWidget(panel, 0, Qt::AlignCenter);
    central->setLayout(centralLayout);
    window.show();
  }

  /// The width the label gets in the panel at most.
  int labelRoom() const { return panel->width() - leftAndRight(panelLayout) - leftAndRight(contentLayout); }
};

TEST_F(LayoutFigures, TheCountOutgrowsTheFixedPanelAndShowsWholeInTheWidenedOne) {
  MainWindow main;
  settle();
  std::printf("panel %d, margins: panel layout %d, content layout %d; label room %d; button hint %d\n",
              main.panel->width(), leftAndRight(main.panelLayout), leftAndRight(main.contentLayout),
              main.labelRoom(), main.button->sizeHint().width());
  for (const char* text : {"Clicked: 0", "Clicked: 9", "Clicked: 12", "Clicked: 100", "Clicked: 1000000"}) {
    main.label->setText(text);
    settle();
    std::printf("%-16s needs %3d x %d, gets %3d in the panel of 100\n", text, main.label->sizeHint().width(),
                main.label->sizeHint().height(), main.label->width());
  }
  EXPECT_LT(main.label->width(), main.label->sizeHint().width()) << "\"Clicked: 1000000\" is cut at 100";

  // Fitted as the program fits it: once per number of digits, to the hint
  // of the first count with that many. Every count of as many digits must
  // then show whole, whichever its digits.
  main.panel->setFixedWidth(kPanelWidth);
  int width = kPanelWidth;
  for (int digits = 1; digits <= 7; ++digits) {
    main.label->setText("Clicked: " + QString::number(digits == 1 ? 0 : qRound(std::pow(10.0, digits - 1))));
    const int needed =
        main.label->sizeHint().width() + leftAndRight(main.panelLayout) + leftAndRight(main.contentLayout);
    if (needed > width) {
      width = needed;
      main.panel->setFixedWidth(width);
    }
    for (QChar digit : QString("0123456789")) {
      const QString text = "Clicked: " + QString(digits, digit);
      SCOPED_TRACE(text.toStdString());
      main.label->setText(text);
      settle();
      EXPECT_GE(main.label->width(), main.label->sizeHint().width());
      EXPECT_GE(main.label->height(), main.label->sizeHint().height());
      EXPECT_TRUE(main.panel->rect().contains(rectIn(main.label, main.panel)));
      const QRect inPanel = rectIn(main.label, main.panel);
      EXPECT_LE(std::abs(inPanel.center().x() * 2 + 1 - main.panel->width()), 1) << "centred";
    }
    std::printf("%d digits: panel %d\n", digits, width);
  }
}

// The dialog: fixed at 300 x 150, its layout holding the icon label, the
// message label and the row with the Close button, each centred.
struct Dialog {
  QDialog dialog;
  QVBoxLayout* layout = new QVBoxLayout;
  QLabel* message = new QLabel(kMessage);
  QPushButton* close = new QPushButton("Close");

  explicit Dialog(bool wrap, bool wide) {
    dialog.setWindowTitle("Custom Message");
    dialog.setFixedSize(kDialogWidth, 150);
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(":/path/to/your/icon.png").pixmap(64, 64, QIcon::Normal, QIcon::Off));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignCenter);
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet("font-size: 16px; color: black;");
    message->setWordWrap(wrap);
    layout->addWidget(message, 0, Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    close->setStyleSheet("background-color: #3498db; color: white; padding: 4px 8px; border-radius: 4px;");
    row->addWidget(close, 0, Qt::AlignCenter);
    layout->addLayout(row, 0);
    dialog.setLayout(layout);
    if (wide) message->setMinimumWidth(kDialogWidth - leftAndRight(layout));
    dialog.show();
    QApplication::processEvents();
  }

  int lines() const { return message->height() / message->fontMetrics().lineSpacing(); }
};

TEST_F(LayoutFigures, TheMessageNeedsTwoLinesAndShowsWholeAcrossTheDialog) {
  {
    Dialog plain(false, false);
    std::printf("message needs %d x %d on one line; the dialog's layout leaves %d (margins %d)\n",
                plain.message->sizeHint().width(), plain.message->sizeHint().height(),
                kDialogWidth - leftAndRight(plain.layout), leftAndRight(plain.layout));
    EXPECT_LT(plain.message->width(), plain.message->sizeHint().width()) << "cut at both ends";
  }
  {
    Dialog wrapped(true, false);
    std::printf("wrapped alone: hint %d x %d, gets %d x %d, needs %d high at that width\n",
                wrapped.message->sizeHint().width(), wrapped.message->sizeHint().height(),
                wrapped.message->width(), wrapped.message->height(),
                wrapped.message->heightForWidth(wrapped.message->width()));
  }
  Dialog mended(true, true);
  const QLabel* message = mended.message;
  std::printf("wrapped across the layout: gets %d x %d, needs %d high, %d lines\n", message->width(),
              message->height(), message->heightForWidth(message->width()), mended.lines());
  EXPECT_EQ(message->width(), kDialogWidth - leftAndRight(mended.layout));
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
  EXPECT_EQ(mended.lines(), 2);
  EXPECT_TRUE(mended.dialog.rect().contains(rectIn(message, &mended.dialog)));
  EXPECT_LE(rectIn(message, &mended.dialog).bottom(), rectIn(mended.close, &mended.dialog).top())
      << "above its Close button";
}

}  // namespace
