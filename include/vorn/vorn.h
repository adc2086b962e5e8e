// The whole public surface of the client library in one include: starting
// and running the application, batches of calls, proxies and their kinds, the toolkit
// operations, the Connect operations, the host settings a program may set,
// and the error that stops a flow.
#pragma once

#include "vorn/application.h"
#include "vorn/batch.h"
#include "vorn/connect.h"
#include "vorn/console.h"
#include "vorn/dialog_operations.h"
#include "vorn/error.h"
#include "vorn/host_settings.h"
#include "vorn/icon_operations.h"
#include "vorn/label_operations.h"
#include "vorn/layout_operations.h"
#include "vorn/proxy.h"
#include "vorn/proxy_classes.h"
#include "vorn/signal_operations.h"
#include "vorn/status.h"
#include "vorn/widget_operations.h"
#include "vorn/window_operations.h"
