// Precompiled for every target that links Qt Widgets: the core set and the widget headers that
// the controls, windows and views include most.
#pragma once

#include "TamselCorePch.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
