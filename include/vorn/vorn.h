// The whole public surface of the client library in one include: starting
// and running the application, batches of calls, proxies and their kinds,
// the typed API of the classes that a window of widgets, layouts, labels,
// buttons, menus and dialogs is made of, the Connect operations, the host
// settings a program may set, and the error that stops a flow. Every other
// class's typed API is vorn/qt/<Class>.h.
#pragma once

#include "vorn/application.h"
#include "vorn/batch.h"
#include "vorn/connect.h"
#include "vorn/console.h"
#include "vorn/error.h"
#include "vorn/host_settings.h"
#include "vorn/proxy.h"
#include "vorn/proxy_classes.h"
#include "vorn/qt/QAction.h"
#include "vorn/qt/QDialog.h"
#include "vorn/qt/QHBoxLayout.h"
#include "vorn/qt/QIcon.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QMenu.h"
#include "vorn/qt/QMenuBar.h"
#include "vorn/qt/QPixmap.h"
#include "vorn/qt/QPushButton.h"
#include "vorn/qt/QVBoxLayout.h"
#include "vorn/qt/QWidget.h"
#include "vorn/status.h"
