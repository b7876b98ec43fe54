// The UI layer: everything the program's windows and pages use (the program includes this and
// writes "using namespace DuiLib;").
#pragma once

#include "platform/dui/builder.h"
#include "platform/dui/container.h"
#include "platform/dui/control.h"
#include "platform/dui/controls.h"
#include "platform/dui/duistring.h"
#include "platform/dui/dxres.h"
#include "platform/dui/list.h"
#include "platform/dui/manager.h"
#include "platform/dui/menu.h"
#include "platform/dui/render.h"
#include "platform/dui/renderer.h"
#include "platform/dui/resource.h"
#include "platform/dui/tray.h"
#include "platform/dui/uibase.h"
#include "platform/dui/window.h"
#include "platform/dui/window_backend.h"
#include "platform/dui/winuser.h"
