#pragma once

// The previous version's data folder ("Model" and "Data") written for tests and the benchmark,
// in the layout that TVKOldTamselStore's header describes, with the entities the migration
// reads: FileItem (one property per custom attribute, named by its old uuid), AttributeInformation,
// TypeGroup, TypeSettings and TreeNode with the sub-entities ListTreeNode (fileItems),
// SmartListTreeNode (compoundSemiPredicate) and FolderTreeNode.

#include "OldFormatsWriters.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace olddata {

struct Item
{
    QString uuid;
    QVariant name; // QString or invalid
    QVariant dateAdded; // QDateTime or invalid
    QVariant alias; // QByteArray (a sequential archive) or invalid
    QHash<QString, QVariant> values; // old attribute uuid -> value
};

struct Attribute
{
    QString uuid;
    QVariant name;
    QVariant type; // "Text", "Number", "Date"
};

struct TypeGroup
{
    QVariant uuid;
    QVariant name;
    QVariant extensions; // QByteArray or invalid
};

struct Node
{
    enum Kind { Group, List, SmartList, Folder };
    Kind kind = List;
    QString uuid;
    QVariant displayName;
    QVariant isSpecialGroup; // bool or invalid
    QVariant sortIndex; // qint64 or invalid
    QList<int> children; // indexes into OldData::nodes
    QList<int> items; // indexes into OldData::items
    QVariant predicate; // QByteArray or invalid
};

struct OldData
{
    std::vector<Item> items;
    std::vector<Attribute> attributes;
    std::vector<TypeGroup> groups;
    std::optional<QVariant> typeSettings; // a TypeSettings row with this allowedImportExtensions
    std::vector<Node> nodes;
    // Changes before writing: to the model (drop a property...) and SQL run on "Data" last.
    std::function<void(QList<oldformats::ModelEntitySpec> &)> editModel;
    QStringList extraSql;
    // "children" both ways to-many ("parents"), in a join table, so that a node can be listed
    // under several nodes, itself included.
    bool childrenInJoinTable = false;

    // Adds the special "LISTS" group and returns its index.
    int addListsRoot();
    int addNode(Node::Kind kind, const QString &title, qint64 sortIndex, int parent = -1);

    QList<oldformats::ModelEntitySpec> model() const;
    // Writes "Model" and "Data" into `folder` (which must exist); false with a test failure.
    bool write(const QString &folder) const;
};

// A new old uuid string in the previous version's lower-case form.
QString newOldUuid();

// Sqlite's view of a file: every table's rows, for comparing a file before and after a run.
QStringList dumpOfDatabase(const QString &path);

} // namespace olddata
