#pragma once

class QMenu;

namespace MenuCustom {

// Unchecks every item of the menu (not of its submenus), exclusive groups included.
void uncheckAllMenuItems(QMenu *menu);

} // namespace MenuCustom
