#include "OracleDataSet.h"

#include "OracleError.h"

#include <QRegularExpression>

// Editing the rows of one table through a data set. Rows are found again by their ROWID, so
// every statement here names the table with the alias t and compares t.ROWID with a variable
// (on PostgreSQL the dialect makes that a fetch by address, not a scan of the table).

namespace {

const QString RowIdName = QStringLiteral("ROWID");
const QString RowIdVariable = QStringLiteral("oradb_rowid");
const QString ChangedByOthers = QStringLiteral("Record has been changed or deleted by another user");

// Table, sequence and column names go into statement text, so only plain names are taken.
QString PlainName(const QString& name, const QString& what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (!plain.match(name).hasMatch())
        throw EOracleError(QStringLiteral("\"%1\" is not a valid %2 name").arg(name, what));
    return name;
}

QString ValueVariable(int n)
{
    return QStringLiteral("oradb_%1").arg(n);
}

}  // namespace

TDataSetState TOracleDataSet::State() const
{
    return FActive ? FState : dsInactive;
}

void TOracleDataSet::RequireBrowsing() const
{
    if (!FActive)
        throw EOracleError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (FState != dsBrowse)
        throw EOracleError(QStringLiteral("Dataset is already being edited"));
}

void TOracleDataSet::RequireCurrentRow() const
{
    if (FVisible.isEmpty())
        throw EOracleError(QStringLiteral("Cannot perform this operation on an empty dataset"));
}

int TOracleDataSet::RowIdColumn() const
{
    const int column = ColumnIndex(RowIdName);
    if (column < 0)
        throw EOracleError(QStringLiteral("The data set does not select the ROWID of %1").arg(UpdatingTable));
    return column;
}

QString TOracleDataSet::TableName() const
{
    return PlainName(UpdatingTable, QStringLiteral("table"));
}

// PostgreSQL gives a changed row a new address; the statement hands it back so the row stays reachable.
// The Oracle server keeps a row's ROWID, so after an update there nothing needs to come back.
QString TOracleDataSet::ReturningRowId() const
{
    return RequireSession().IsPostgres() ? QStringLiteral(" returning ctid::text") : QString();
}

TOracleSession::Result TOracleDataSet::ReadByRowId(const QString& rowId, bool lock)
{
    const QString sql = QStringLiteral("select t.*, t.ROWID from %1 t where t.ROWID = :%2%3")
                            .arg(TableName(), RowIdVariable, lock ? QStringLiteral(" for update nowait") : QString());
    return RequireSession().ExecuteStatement(sql, {{RowIdVariable, rowId}}, true);
}

void TOracleDataSet::CheckUnchanged(const TOracleSession::Result& tableRow) const
{
    if (tableRow.Rows.isEmpty())
        throw EOracleError(ChangedByOthers);
    for (int i = 0; i < tableRow.ColumnNames.size(); ++i) {
        const int column = ColumnIndex(tableRow.ColumnNames[i]);
        if (column < 0 || tableRow.ColumnNames[i] == RowIdName)
            continue;
        if (!SameValue(column, Cell(column), tableRow.Rows.Value(0, i)))
            throw EOracleError(ChangedByOthers);
    }
}

void TOracleDataSet::CopyFromTable(const TOracleSession::Result& tableRow)
{
    if (tableRow.Rows.isEmpty())
        return;
    QVector<QVariant>& row = CurrentRow();
    for (int i = 0; i < tableRow.ColumnNames.size(); ++i) {
        const int column = ColumnIndex(tableRow.ColumnNames[i]);
        if (column >= 0)
            row[column] = tableRow.Rows.Value(0, i);
    }
}

void TOracleDataSet::Insert()
{
    RequireBrowsing();
    TableName();
    RowIdColumn();
    QVector<QVariant> row(FData.ColumnNames.size());
    if (!SequenceField.Field.isEmpty()) {
        const int column = ColumnIndex(SequenceField.Field);
        if (column < 0)
            throw EOracleError(QStringLiteral("Field '%1' not found").arg(SequenceField.Field));
        const QString sql = QStringLiteral("select %1.NEXTVAL from DUAL").arg(PlainName(SequenceField.Sequence, QStringLiteral("sequence")));
        const TOracleSession::Result next = RequireSession().ExecuteStatement(sql, {}, true);
        row[column] = next.Rows.isEmpty() ? QVariant() : next.Rows.Value(0, 0);
    }
    const int position = FVisible.isEmpty() ? 0 : FRecNo;
    FData.Rows.Append(row);
    FVisible.insert(position, FData.Rows.size() - 1);
    FIndexes.clear();
    FRecNo = position;
    FEof = false;
    FState = dsInsert;
    Scrolled();
}

void TOracleDataSet::Edit()
{
    RequireBrowsing();
    RequireCurrentRow();
    if (LockOnEdit) {
        // Locked without waiting: a row that another session holds fails here with the server's text.
        const TOracleSession::Result tableRow = ReadByRowId(Cell(RowIdColumn()).toString(), true);
        CheckUnchanged(tableRow);
    }
    FOldValues = CurrentRow();
    FState = dsEdit;
}

void TOracleDataSet::SetFieldValue(const QString& field, const QVariant& value)
{
    if (State() != dsEdit && State() != dsInsert)
        throw EOracleError(QStringLiteral("Dataset not in edit or insert mode"));
    const int column = ColumnIndex(field);
    if (column < 0)
        throw EOracleError(QStringLiteral("Field '%1' not found").arg(field));
    CurrentRow()[column] = EditedValue(column, value);
}

void TOracleDataSet::Post()
{
    if (State() == dsInsert)
        PostInsert();
    else if (State() == dsEdit)
        PostEdit();
    else
        throw EOracleError(QStringLiteral("Dataset not in edit or insert mode"));
    FinishPost();
}

void TOracleDataSet::PostInsert()
{
    const int rowIdColumn = RowIdColumn();
    QStringList columns;
    QStringList values;
    BindList binds;
    const QVector<QVariant>& row = CurrentRow();
    for (int column = 0; column < row.size(); ++column) {
        if (column == rowIdColumn || row[column].isNull())
            continue;  // a column left out gets its default
        columns << PlainName(FData.ColumnNames[column], QStringLiteral("column"));
        values << QLatin1Char(':') + ValueVariable(column);
        binds.push_back({ValueVariable(column), BindValue(column, row[column])});
    }
    if (columns.isEmpty())
        throw EOracleError(QStringLiteral("The new row of %1 holds no values").arg(UpdatingTable));
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(TableName(), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    TOracleSession& session = RequireSession();
    // The new row's address comes back with the insert: as a row from PostgreSQL, into an out
    // variable from the Oracle server.
    const TOracleSession::Result inserted = session.IsPostgres()
        ? session.ExecuteStatement(insert + ReturningRowId(), binds, true)
        : session.ExecuteStatement(QStringLiteral("begin %1 returning ROWID into :%2; end;").arg(insert, RowIdVariable),
                                   binds << qMakePair(RowIdVariable, QVariant(QString())), true, {RowIdVariable});
    if (inserted.Rows.isEmpty())
        return;
    const QString rowId = inserted.Rows.Value(0, 0).toString();
    CurrentRow()[rowIdColumn] = rowId;
    if (RefreshAfterInsert)
        CopyFromTable(ReadByRowId(rowId, false));  // a trigger may have replaced the key
}

void TOracleDataSet::PostEdit()
{
    const int rowIdColumn = RowIdColumn();
    QStringList assignments;
    BindList binds;
    const QVector<QVariant>& row = CurrentRow();
    for (int column = 0; column < row.size(); ++column) {
        if (column == rowIdColumn || SameValue(column, FOldValues.value(column), row[column]))
            continue;
        assignments << PlainName(FData.ColumnNames[column], QStringLiteral("column")) + QStringLiteral(" = :") + ValueVariable(column);
        binds.push_back({ValueVariable(column), BindValue(column, row[column])});
    }
    if (assignments.isEmpty())
        return;
    binds.push_back({RowIdVariable, row[rowIdColumn].toString()});
    const QString sql = QStringLiteral("update %1 t set %2 where t.ROWID = :%3%4")
                            .arg(TableName(), assignments.join(QStringLiteral(", ")), RowIdVariable, ReturningRowId());
    const TOracleSession::Result updated = RequireSession().ExecuteStatement(sql, binds, true);
    // With a returning clause the rows given back are the count; the driver's own count is not kept then.
    if (updated.RowsAffected == 0 && updated.Rows.isEmpty())
        throw EOracleError(ChangedByOthers);
    if (!updated.Rows.isEmpty())
        CurrentRow()[rowIdColumn] = updated.Rows.Value(0, 0).toString();
}

void TOracleDataSet::FinishPost()
{
    FState = dsBrowse;
    FOldValues.clear();
    FIndexes.clear();
    if (CommitOnPost)
        RequireSession().Commit();
}

void TOracleDataSet::Delete()
{
    if (State() == dsInsert) {
        Cancel();  // a row not yet posted is only dropped
        return;
    }
    Cancel();
    RequireBrowsing();
    RequireCurrentRow();
    if (BeforeDelete)
        BeforeDelete(this);  // EAbort here refuses the deletion
    const QString sql = QStringLiteral("delete from %1 t where t.ROWID = :%2").arg(TableName(), RowIdVariable);
    const TOracleSession::Result deleted =
        RequireSession().ExecuteStatement(sql, {{RowIdVariable, Cell(RowIdColumn()).toString()}}, false);
    if (deleted.RowsAffected == 0)
        throw EOracleError(ChangedByOthers);
    if (CommitOnPost)
        RequireSession().Commit();
    RemoveCurrentRow();
}

void TOracleDataSet::Cancel()
{
    if (State() == dsInsert) {
        FState = dsBrowse;
        RemoveCurrentRow();
    } else if (State() == dsEdit) {
        CurrentRow() = FOldValues;
        FState = dsBrowse;
    }
    FOldValues.clear();
}

void TOracleDataSet::RemoveCurrentRow()
{
    const int removed = FVisible.takeAt(FRecNo);
    FData.Rows.Remove(removed);
    for (int& row : FVisible) {
        if (row > removed)
            --row;
    }
    FIndexes.clear();
    if (FRecNo >= FVisible.size())
        FRecNo = qMax(0, int(FVisible.size()) - 1);
    FEof = FVisible.isEmpty();
    Scrolled();
}
