// Every toolkit operation the application is written against, in one include.
#pragma once

#include "remote/application.h"
#include "remote/dialog_operations.h"
#include "remote/icon_operations.h"
#include "remote/label_operations.h"
#include "remote/layout_operations.h"
#include "remote/signal_operations.h"
#include "remote/toolkit_call.h"
#include "remote/widget_operations.h"
#include "remote/window_operations.h"
