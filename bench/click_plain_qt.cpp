// The floor of bench/click-to-label: a plain in-process Qt program with the
// example's main window (a "&File" menu, a "Click Me!" button and a
// "Clicked: N" label in a 100-pixel panel), whose click handler sets the
// label's text and widens the panel when the count needs it, as the
// program's does. On start it prints where its button and label are, in
// the window's coordinates: "button X Y" (the centre) and "label X Y W H".
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Vorn Qt Example"));
  window.setMinimumSize(400, 200);
  auto* central = new QWidget;
  window.setCentralWidget(central);
  auto* centralLayout = new QVBoxLayout;
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
  auto* panel = new QWidget;
  panel->setFixedHeight(200);
  panel->setFixedWidth(100);
  auto* panelLayout = new QVBoxLayout;
  panel->setLayout(panelLayout);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout;
  auto* label = new QLabel(QStringLiteral("Clicked: 0"));
  auto* button = new QPushButton(QStringLiteral("Click Me!"));
  contentLayout->addWidget(button, 0, Qt::AlignCenter);
  contentLayout->addWidget(label, 0, Qt::AlignCenter);
  content->setLayout(contentLayout);
  panelLayout->addWidget(content, 0, Qt::AlignCenter);
  centralLayout->addWidget(panel, 0, Qt::AlignCenter);
  central->setLayout(centralLayout);

  int count = 0;
  int width = 100;
  QObject::connect(button, &QPushButton::clicked, [&] {
    const QString shown = QStringLiteral("Clicked: %1").arg(++count);
    label->setText(shown);
    const QMargins outer = panelLayout->contentsMargins();
    const QMargins inner = contentLayout->contentsMargins();
    const int needed = label->sizeHint().width() + outer.left() + outer.right() + inner.left() + inner.right();
    if (needed > width) {
      panel->setFixedWidth(needed);
      width = needed;
    }
  });
  window.show();
  // Once laid out and shown: where the measuring tool is to click and look.
  QTimer::singleShot(200, [&] {
    const QPoint centre = button->mapTo(&window, button->rect().center());
    const QPoint corner = label->mapTo(&window, QPoint(0, 0));
    std::printf("button %d %d\nlabel %d %d %d %d\n", centre.x(), centre.y(), corner.x(), corner.y(), label->width(),
                label->height());
    std::fflush(stdout);
  });
  return app.exec();
}
