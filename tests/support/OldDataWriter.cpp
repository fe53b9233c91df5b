/*
 * Turns the plain structs of OldData into a "Model" file and an SQLite file "Data", and turns a
 * database back into text for comparison. Callers fill the vectors, linking nodes by index through
 * addNode(), then call write(), which takes the entities from model(), lets editModel change them,
 * archives them and then fills the tables. A row's key is its vector index plus one, so the order
 * of the vectors fixes the links between tables. The rows go in under one transaction, and a
 * single `ok` flag stops later steps after the first failure. extraSql runs after the commit, on
 * data that is already complete.
 */
#include "OldDataWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>

namespace olddata {

namespace {

// Attribute types as the archived model stores them. Each is nonzero, because archivedModel()
// takes the type 0 to mean a relationship.
constexpr qint64 kString = 700;
constexpr qint64 kInteger64 = 300;
constexpr qint64 kDouble = 500;
constexpr qint64 kBoolean = 800;
constexpr qint64 kDate = 900;
constexpr qint64 kBinary = 1000;
// Seconds from 1970-01-01 to 2001-01-01 UTC. Dates in "Data" count from 2001, so insert()
// subtracts this from Unix time.
constexpr double kReferenceDateOffset = 978307200.0;

// The quoted column name of a property: "ab-1" becomes "ZAB-1", quotes included. The quotes are
// needed because old uuids contain hyphens, which SQL would otherwise read as minus signs. The
// create statement and the inserts both come through here for custom attributes, so their names
// agree.
QString column(const QString &property)
{
    QString name = u'Z' + property.toUpper();
    name.replace(u'"', QStringLiteral("\"\""));
    return u'"' + name + u'"';
}

// Runs SQL that returns no rows of interest; a failure goes to stderr with the statement, so a
// failing test shows which step broke.
bool run(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "OldDataWriter: %s: %s\n", sql.toUtf8().constData(),
                     message ? message : "");
        // SQLite allocates the message, so it has to be released with its own function, after it
        // has been printed.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Inserts one row with bound values.
bool insert(sqlite3 *db, const QString &table, const QStringList &columns,
            const QVariantList &values)
{
    // Numbered marks, ?1 for the first column, match the one-based parameters bound below.
    // `columns` and `values` must have the same length and order. Table and column names go into
    // the SQL as they are, so a name that needs quotes must arrive quoted.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        marks.append(u'?' + QString::number(i + 1));
    }
    const QByteArray sql = (u"insert into " + table + u" (" + columns.join(u", ") + u") values ("
                            + marks.join(u", ") + u");")
                               .toUtf8();
    sqlite3_stmt *ps = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &ps, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "OldDataWriter: %s: %s\n", sql.constData(), sqlite3_errmsg(db));
        return false;
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        const int parameter = int(i) + 1;
        // The variant's own type picks the storage class, not the declared column. A qint64 is
        // stored as an integer and a double as a real, so callers must wrap numbers in the type
        // they want to see in the file.
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes now; `text` is gone at the end of this
            // case, before the statement is stepped.
            sqlite3_bind_text(ps, parameter, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(ps, parameter, value.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(ps, parameter, value.toDouble());
            break;
        case QMetaType::QDateTime:
            // Milliseconds become seconds since 2001, with the fraction kept: 2001-01-01
            // 00:00:01.500 UTC is 978307201500 ms, which gives 1.5.
            sqlite3_bind_double(ps, parameter,
                                double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0
                                    - kReferenceDateOffset);
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(ps, parameter, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default:
            // An invalid variant becomes NULL, which is how the optional fields of the structs are
            // left out. A variant of a type not listed above ends up as NULL too, without an
            // error.
            sqlite3_bind_null(ps, parameter);
            break;
        }
    }
    // An insert returns no rows, so success is SQLITE_DONE at the first step. The error text is
    // read before the statement is finalized.
    const bool done = sqlite3_step(ps) == SQLITE_DONE;
    if (!done) {
        std::fprintf(stderr, "OldDataWriter: %s: %s\n", sql.constData(), sqlite3_errmsg(db));
    }
    sqlite3_finalize(ps);
    return done;
}

// Maps the type text of a custom attribute to its model type. "Text", an invalid variant and an
// unknown text all become a string attribute.
qint64 attributeModelType(const QVariant &type)
{
    if (type == QVariant(QStringLiteral("Number"))) {
        return kDouble;
    }
    if (type == QVariant(QStringLiteral("Date"))) {
        return kDate;
    }
    return kString;
}

} // namespace

QString newOldUuid()
{
    // Without braces, since the text is used directly as a uuid value and, for attributes, as a
    // property name.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The root gets no parent, so its ZPARENT is NULL. Lists are placed below it by passing the
// returned index to addNode() as `parent`.
int OldData::addListsRoot()
{
    Node root;
    root.kind = Node::Group;
    root.uuid = newOldUuid();
    root.displayName = QStringLiteral("LISTS");
    root.isSpecialGroup = true;
    root.sortIndex = qint64(1);
    nodes.push_back(root);
    return int(nodes.size()) - 1;
}

// Appends the node and, if `parent` is not negative, lists it among that node's children. The
// parent must already be in `nodes`. Links are indexes, not pointers, because push_back can move
// the vector's elements; for the same reason nodes must not be reordered or removed once linked.
int OldData::addNode(Node::Kind kind, const QString &title, qint64 sortIndex, int parent)
{
    Node node;
    node.kind = kind;
    node.uuid = newOldUuid();
    node.displayName = title;
    node.isSpecialGroup = false;
    node.sortIndex = sortIndex;
    nodes.push_back(node);
    const int index = int(nodes.size()) - 1;
    if (parent >= 0) {
        nodes[size_t(parent)].children.append(index);
    }
    return index;
}

// Describes the entities for the "Model" file. It depends on `attributes` and childrenInJoinTable,
// so both must be set before write() calls it.
QList<oldformats::ModelEntitySpec> OldData::model() const
{
    using oldformats::ModelEntitySpec;
    using oldformats::ModelPropertySpec;
    ModelEntitySpec fileItem{QStringLiteral("FileItem"), {}, {}};
    // A type of 0 marks a relationship; its entry then names the destination entity, the inverse
    // and whether it is to-many. For plain attributes those stay empty.
    fileItem.properties = {{QStringLiteral("uuid"), kString, {}, {}, false},
                           {QStringLiteral("name"), kString, {}, {}, false},
                           {QStringLiteral("dateAdded"), kDate, {}, {}, false},
                           {QStringLiteral("alias"), kBinary, {}, {}, false},
                           {QStringLiteral("treeNodes"), 0, QStringLiteral("ListTreeNode"),
                            QStringLiteral("fileItems"), true}};
    // A custom attribute becomes a property named by its uuid, while its readable name is only in
    // the AttributeInformation table.
    for (const Attribute &attribute : attributes) {
        fileItem.properties.append(
            {attribute.uuid, attributeModelType(attribute.type), {}, {}, false});
    }
    // Sub-entities name TreeNode as their superentity and list just their own properties. The
    // inverse of "children" changes with childrenInJoinTable: a to-one "parent" stored in a
    // column, or a to-many "parents" stored in a join table. Both sides of the relationship must
    // name each other, so the two conditions have to change together.
    const QList<ModelEntitySpec> entities{
        fileItem,
        {QStringLiteral("AttributeInformation"),
         {},
         {{QStringLiteral("uuid"), kString, {}, {}, false},
          {QStringLiteral("name"), kString, {}, {}, false},
          {QStringLiteral("type"), kString, {}, {}, false}}},
        {QStringLiteral("TypeGroup"),
         {},
         {{QStringLiteral("uuid"), kString, {}, {}, false},
          {QStringLiteral("name"), kString, {}, {}, false},
          {QStringLiteral("extensions"), kBinary, {}, {}, false}}},
        {QStringLiteral("TypeSettings"),
         {},
         {{QStringLiteral("allowedImportExtensions"), kBinary, {}, {}, false}}},
        {QStringLiteral("TreeNode"),
         {},
         {{QStringLiteral("uuid"), kString, {}, {}, false},
          {QStringLiteral("displayName"), kString, {}, {}, false},
          {QStringLiteral("isSpecialGroup"), kBoolean, {}, {}, false},
          {QStringLiteral("sortIndex"), kInteger64, {}, {}, false},
          {QStringLiteral("children"), 0, QStringLiteral("TreeNode"),
           childrenInJoinTable ? QStringLiteral("parents") : QStringLiteral("parent"), true},
          {childrenInJoinTable ? QStringLiteral("parents") : QStringLiteral("parent"), 0,
           QStringLiteral("TreeNode"), QStringLiteral("children"), childrenInJoinTable}}},
        {QStringLiteral("ListTreeNode"),
         QStringLiteral("TreeNode"),
         {{QStringLiteral("fileItems"), 0, QStringLiteral("FileItem"), QStringLiteral("treeNodes"),
           true}}},
        {QStringLiteral("SmartListTreeNode"),
         QStringLiteral("TreeNode"),
         {{QStringLiteral("compoundSemiPredicate"), kBinary, {}, {}, false}}},
        {QStringLiteral("FolderTreeNode"), QStringLiteral("TreeNode"), {}},
    };
    return entities;
}

bool OldData::write(const QString &folder) const
{
    // editModel works on this copy, which feeds the "Model" file and the Z_PRIMARYKEY rows. The
    // other tables are built from the struct's vectors, so dropping a property here leaves its
    // column in "Data".
    QList<oldformats::ModelEntitySpec> entities = model();
    if (editModel) {
        editModel(entities);
    }
    QFile modelFile(QDir(folder).filePath(QStringLiteral("Model")));
    if (!modelFile.open(QIODevice::WriteOnly)
        || modelFile.write(oldformats::archivedModel(entities)) < 0) {
        return false;
    }
    // Closed here so that buffered bytes reach the disk before the database is written.
    modelFile.close();

    const QString dataPath = QDir(folder).filePath(QStringLiteral("Data"));
    // An older file has to go first, since the create statements below fail on tables that already
    // exist.
    QFile::remove(dataPath);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(dataPath).constData(), &db) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed on this path as
        // well.
        sqlite3_close(db);
        return false;
    }
    // The entity number is the place in this list, from one: FileItem is 1, TreeNode 5,
    // ListTreeNode 6. These numbers appear in Z_ENT and in the names of the join tables, and
    // Z_5CHILDREN below has the 5 written out, so the order must not change. A name outside the
    // list gives 0; two such names in an edited model would clash on the primary key.
    const auto number = [](const QString &entity) {
        static const QStringList order{
            QStringLiteral("FileItem"),          QStringLiteral("AttributeInformation"),
            QStringLiteral("TypeGroup"),         QStringLiteral("TypeSettings"),
            QStringLiteral("TreeNode"),          QStringLiteral("ListTreeNode"),
            QStringLiteral("SmartListTreeNode"), QStringLiteral("FolderTreeNode")};
        return qint64(order.indexOf(entity) + 1);
    };
    QStringList attributeColumns;
    for (const Attribute &attribute : attributes) {
        attributeColumns.append(column(attribute.uuid));
    }
    // With the numbers above, the join table is Z_1TREENODES, with a column of the same name for
    // the item and the column Z_6FILEITEMS for the list.
    const QString fileItemsJoin
        = u"Z_" + QString::number(number(QStringLiteral("FileItem"))) + u"TREENODES";
    const QString listColumn
        = u"Z_" + QString::number(number(QStringLiteral("ListTreeNode"))) + u"FILEITEMS";
    // The chain stops at the first failing statement. Custom columns are declared blob, a type for
    // which SQLite converts nothing, so text, numbers and dates keep the form insert() bound. The
    // join puts " blob, " between names and the last " blob" closes the list; with no attributes
    // nothing is added, which avoids a stray comma.
    bool ok = run(db, QStringLiteral("begin;"))
        && run(db,
               QStringLiteral("create table Z_PRIMARYKEY (Z_ENT integer primary key, Z_NAME "
                              "varchar, Z_SUPER integer, Z_MAX integer);"))
        && run(db,
               u"create table ZFILEITEM (Z_PK integer primary key, Z_ENT integer, Z_OPT "
               u"integer, ZUUID varchar, ZNAME varchar, ZDATEADDED timestamp, ZALIAS blob"
                   + (attributeColumns.isEmpty()
                          ? QString()
                          : u", " + attributeColumns.join(u" blob, ") + u" blob")
                   + u");")
        && run(db,
               QStringLiteral("create table ZATTRIBUTEINFORMATION (Z_PK integer primary key, "
                              "Z_ENT integer, Z_OPT integer, ZUUID varchar, ZNAME varchar, "
                              "ZTYPE varchar);"))
        && run(db,
               QStringLiteral("create table ZTYPEGROUP (Z_PK integer primary key, Z_ENT "
                              "integer, Z_OPT integer, ZUUID varchar, ZNAME varchar, "
                              "ZEXTENSIONS blob);"))
        && run(db,
               QStringLiteral("create table ZTYPESETTINGS (Z_PK integer primary key, Z_ENT "
                              "integer, Z_OPT integer, ZALLOWEDIMPORTEXTENSIONS blob);"))
        && run(db,
               QStringLiteral("create table ZTREENODE (Z_PK integer primary key, Z_ENT "
                              "integer, Z_OPT integer, ZUUID varchar, ZDISPLAYNAME varchar, "
                              "ZISSPECIALGROUP integer, ZSORTINDEX integer, ZPARENT integer, "
                              "ZCOMPOUNDSEMIPREDICATE blob);"))
        && run(db,
               u"create table " + fileItemsJoin + u" (" + fileItemsJoin + u" integer, " + listColumn
                   + u" integer);")
        && run(db,
               QStringLiteral("create table Z_5CHILDREN (Z_5CHILDREN integer, Z_5PARENTS "
                              "integer);"));
    for (const oldformats::ModelEntitySpec &entity : std::as_const(entities)) {
        ok = ok
            && insert(db, QStringLiteral("Z_PRIMARYKEY"),
                      {QStringLiteral("Z_ENT"), QStringLiteral("Z_NAME"), QStringLiteral("Z_MAX")},
                      {number(entity.name), entity.name, qint64(0)});
    }
    // The key i + 1 is what the join rows below use for this item. Each key of item.values must
    // belong to an entry of `attributes`, or the insert names a column that does not exist and
    // write() fails.
    for (size_t i = 0; ok && i < items.size(); ++i) {
        const Item &item = items[i];
        QStringList columns{QStringLiteral("Z_PK"),       QStringLiteral("Z_ENT"),
                            QStringLiteral("ZUUID"),      QStringLiteral("ZNAME"),
                            QStringLiteral("ZDATEADDED"), QStringLiteral("ZALIAS")};
        QVariantList values{qint64(i + 1),  number(QStringLiteral("FileItem")),
                            item.uuid,      item.name,
                            item.dateAdded, item.alias};
        for (auto it = item.values.cbegin(); it != item.values.cend(); ++it) {
            columns.append(column(it.key()));
            values.append(it.value());
        }
        ok = insert(db, QStringLiteral("ZFILEITEM"), columns, values);
    }
    for (size_t i = 0; ok && i < attributes.size(); ++i) {
        ok = insert(db, QStringLiteral("ZATTRIBUTEINFORMATION"),
                    {QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("ZUUID"),
                     QStringLiteral("ZNAME"), QStringLiteral("ZTYPE")},
                    {qint64(i + 1), number(QStringLiteral("AttributeInformation")),
                     attributes[i].uuid, attributes[i].name, attributes[i].type});
    }
    for (size_t i = 0; ok && i < groups.size(); ++i) {
        ok = insert(db, QStringLiteral("ZTYPEGROUP"),
                    {QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("ZUUID"),
                     QStringLiteral("ZNAME"), QStringLiteral("ZEXTENSIONS")},
                    {qint64(i + 1), number(QStringLiteral("TypeGroup")), groups[i].uuid,
                     groups[i].name, groups[i].extensions});
    }
    // An unset optional writes no row, whereas one holding an invalid variant writes a row with a
    // NULL blob.
    if (ok && typeSettings) {
        ok = insert(db, QStringLiteral("ZTYPESETTINGS"),
                    {QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"),
                     QStringLiteral("ZALLOWEDIMPORTEXTENSIONS")},
                    {qint64(1), number(QStringLiteral("TypeSettings")), *typeSettings});
    }
    // Parents are gathered in a pass of their own, because a child's row may be written before its
    // parent's. If several nodes list the same child, the last one wins; the join table is what
    // can hold them all. A node that nobody lists keeps an invalid variant, hence NULL.
    std::vector<QVariant> parents(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (const int child : nodes[i].children) {
            parents[size_t(child)] = qint64(i + 1);
        }
    }
    for (size_t i = 0; ok && i < nodes.size(); ++i) {
        const Node &node = nodes[i];
        // Indexed by Node::Kind, so it must follow the order of that enum: SmartList is 2, giving
        // "SmartListTreeNode" and entity number 7.
        static const char *const entityOf[]
            = {"TreeNode", "ListTreeNode", "SmartListTreeNode", "FolderTreeNode"};
        ok = insert(db, QStringLiteral("ZTREENODE"),
                    {QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("ZUUID"),
                     QStringLiteral("ZDISPLAYNAME"), QStringLiteral("ZISSPECIALGROUP"),
                     QStringLiteral("ZSORTINDEX"), QStringLiteral("ZPARENT"),
                     QStringLiteral("ZCOMPOUNDSEMIPREDICATE")},
                    {qint64(i + 1), number(QLatin1String(entityOf[node.kind])), node.uuid,
                     node.displayName, node.isSpecialGroup, node.sortIndex,
                     childrenInJoinTable ? QVariant() : parents[i], node.predicate});
        // The column Z_5CHILDREN holds the node that has the children and Z_5PARENTS the child:
        // node 4 listing node 2 gives the row (5, 3). In the other layout ZPARENT already carries
        // the link, so nothing is inserted.
        for (const int child : node.children) {
            ok = ok
                && (!childrenInJoinTable
                    || insert(db, QStringLiteral("Z_5CHILDREN"),
                              {QStringLiteral("Z_5CHILDREN"), QStringLiteral("Z_5PARENTS")},
                              {qint64(i + 1), qint64(child + 1)}));
        }
        // Both indexes are raised by one to match the row keys: item 0 in node 2 gives (1, 3).
        for (const int item : node.items) {
            ok = ok
                && insert(db, fileItemsJoin, {fileItemsJoin, listColumn},
                          {qint64(item + 1), qint64(i + 1)});
        }
    }
    // After a failure there is no commit, and closing the connection rolls the open transaction
    // back. The "Model" file written earlier stays. Statements in extraSql run outside that
    // transaction, so one that fails does not undo the rows.
    ok = ok && run(db, QStringLiteral("commit;"));
    for (const QString &sql : extraSql) {
        ok = ok && run(db, sql);
    }
    sqlite3_close(db);
    return ok;
}

// Gives one line per row: the table name, then the columns as hex, separated by '|'. Tables are
// visited by name, so the order in which they were created does not matter.
QStringList dumpOfDatabase(const QString &path)
{
    QStringList dump;
    sqlite3 *db = nullptr;
    // Read-only, so that taking the dump neither changes the file nor creates a missing one.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("unreadable")};
    }
    QStringList tables;
    sqlite3_stmt *ps = nullptr;
    sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table' order by name;", -1,
                       &ps, nullptr);
    while (sqlite3_step(ps) == SQLITE_ROW) {
        tables.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ps, 0))));
    }
    sqlite3_finalize(ps);
    for (const QString &table : tables) {
        sqlite3_prepare_v2(db, (u"select * from \"" + table + u"\";").toUtf8().constData(), -1, &ps,
                           nullptr);
        while (sqlite3_step(ps) == SQLITE_ROW) {
            QStringList row{table};
            for (int i = 0; i < sqlite3_column_count(ps); ++i) {
                // SQLite converts a number to its text before giving it as bytes, so the integer
                // 12 appears as 3132. NULL and an empty blob both give an empty field. The blob is
                // fetched before its size because the fetch may convert the value and so change
                // its length. Hex also keeps a '|' inside a text from looking like a separator.
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(ps, i));
                row.append(
                    QString::fromLatin1(QByteArray(bytes, sqlite3_column_bytes(ps, i)).toHex()));
            }
            dump.append(row.join(u'|'));
        }
        sqlite3_finalize(ps);
    }
    sqlite3_close(db);
    return dump;
}

} // namespace olddata
