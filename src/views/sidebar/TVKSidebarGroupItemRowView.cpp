/*
 * Defines a row widget that adds no content of its own.
 */
#include "views/sidebar/TVKSidebarGroupItemRowView.h"

TVKSidebarGroupItemRowView::TVKSidebarGroupItemRowView(QWidget *parent) : QWidget(parent) { }

TVKSidebarGroupItemRowView::~TVKSidebarGroupItemRowView() = default;
