#pragma once

class TVKListActionContext;

// The list's requests that rename files after item names and names after files, and that point
// missing items at their files again: one item by a chosen file, or many by the last known file
// names found in a chosen folder. They run on the main thread, within the library that
// `context` stands for.
class TVKListSyncAndRelocationActions final
{
public:
    explicit TVKListSyncAndRelocationActions(TVKListActionContext &context);
    ~TVKListSyncAndRelocationActions();

    TVKListSyncAndRelocationActions(const TVKListSyncAndRelocationActions &) = delete;
    TVKListSyncAndRelocationActions &operator=(const TVKListSyncAndRelocationActions &) = delete;

    void syncNameToFileName();
    void syncFileNameToName();
    void relocateFile();
    void relocateBasedOnLastKnownFileName();

private:
    TVKListActionContext &context_;
};
