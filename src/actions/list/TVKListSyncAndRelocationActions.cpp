#include "actions/list/TVKListSyncAndRelocationActions.h"

#include "actions/list/TVKListActionContext.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

TVKListSyncAndRelocationActions::TVKListSyncAndRelocationActions(TVKListActionContext &context)
    : context_(context)
{
}

TVKListSyncAndRelocationActions::~TVKListSyncAndRelocationActions() = default;

void TVKListSyncAndRelocationActions::syncNameToFileName()
{
    qlm_log(u"Not available in this build: sync name to file name"_s);
}

void TVKListSyncAndRelocationActions::syncFileNameToName()
{
    qlm_log(u"Not available in this build: sync file name to name"_s);
}

void TVKListSyncAndRelocationActions::relocateFile()
{
    qlm_log(u"Not available in this build: relocate file"_s);
}

void TVKListSyncAndRelocationActions::relocateBasedOnLastKnownFileName()
{
    qlm_log(u"Not available in this build: relocate based on last known file name"_s);
}
