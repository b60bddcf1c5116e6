// The headers of the widget layers and their tests, on top of core.h: precompiled once per
// build (cmake/PinnetPch.cmake).
#include "core.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QToolButton>
#include <QWidget>
