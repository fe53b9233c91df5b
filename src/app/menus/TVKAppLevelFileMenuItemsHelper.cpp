#include "app/menus/TVKAppLevelFileMenuItemsHelper.h"

#include "migration/TVKAppLevelMigrationWindowHelper.h"

TVKAppLevelFileMenuItemsHelper::TVKAppLevelFileMenuItemsHelper(QObject *parent)
    : QObject(parent) { }

TVKAppLevelFileMenuItemsHelper::~TVKAppLevelFileMenuItemsHelper() = default;

void TVKAppLevelFileMenuItemsHelper::migrateDataFrom09x()
{
    TVKAppLevelMigrationWindowHelper::sharedInstance()->showMigrationWindow();
}
