#pragma once

#include "OracleQuery.h"

#include <QDateTime>
#include <QHash>
#include <QStringBuilder>
#include <QVector>
#include <algorithm>
#include <functional>
#include <optional>

class TOracleDataSet;

// A column of the current row, read by the data set's rules: text loses trailing blanks and
// control characters (NULL reads as empty), integers are rounded (NULL reads as 0).
class TField {
public:
    TField(const TOracleDataSet* dataSet, int index) : FDataSet(dataSet), FIndex(index) {}
    QString FieldName() const;
    QString AsString() const;
    // Rounded (halves away from zero); a value beyond the range raises, naming the field and the value.
    int AsInteger() const;      // 32-bit
    qint64 AsLargeInt() const;  // 64-bit
    double AsFloat() const;
    QDateTime AsDateTime() const;  // wall-clock time (WallClock.h); a null QDateTime for NULL
    bool IsNull() const;
    QVariant Value() const;
    // The AsString reading as the server's UTF-8 text, when the reading is that text as it stands
    // (a text trimmed, an integral number); false when it needs a conversion.
    bool ReadingText(QByteArrayView& text) const;

private:
    std::optional<qint64> Rounded() const;  // nothing when the rounded value passes 64 bits

    const TOracleDataSet* FDataSet;
    int FIndex;
};

// A field joins a string being built (FName % ' ' % SName) as its AsString reading, written straight
// into that string rather than into one of its own first.
template <>
struct QConcatenable<TField> : private QAbstractConcatenable {
    using type = TField;
    using ConvertTo = QString;
    enum { ExactSize = false };  // a UTF-8 text is sized by its bytes, the most it can take
    static qsizetype size(const TField& field)
    {
        QByteArrayView text;
        return field.ReadingText(text) ? text.size() : field.AsString().size();
    }
    static void appendTo(const TField& field, QChar*& out)
    {
        QByteArrayView text;
        if (field.ReadingText(text)) {
            convertFromUtf8(text, out);
            return;
        }
        const QString reading = field.AsString();
        std::copy(reading.cbegin(), reading.cend(), out);
        out += reading.size();
    }
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The field that a sequence fills when a new row is created.
struct TSequenceField {
    QString Field;
    QString Sequence;
};

// A select whose rows are all fetched when it opens, so RecordCount is exact.
//
// Rows of a single table can be edited in place: the select then names the table's ROWID
// (alias.ROWID), UpdatingTable names the table, and Insert/Edit/Post/Delete/Cancel change it.
// A client-side filter of the form FIELD=value hides the other fetched rows.
class TOracleDataSet : public TOracleStatement {
    Q_OBJECT
public:
    using TOracleStatement::TOracleStatement;
    using TDataSetNotifyEvent = std::function<void(TOracleDataSet*)>;

    void Open();   // raises EOracleError
    void Close();
    // Shows the rows another data set has fetched, as that one shows them, positioned on the first.
    // They are shared, not copied, and stay here after the other closes. For reading only.
    void ShowRowsOf(const TOracleDataSet& other);
    bool Active() const { return FActive; }

    void First();
    void Next();
    bool Eof() const;
    int RecordCount() const;
    int RecNo() const { return FRecNo; }  // 0-based index of the current row
    void SetRecNo(int recNo);  // moves to the visible row at that index; raises when there is none

    TField FieldByName(const QString& name) const;  // raises EOracleError when there is no such field
    bool HasField(const QString& name) const;
    int FieldCount() const;

    // Moves to the first row (in the data set's order) whose field equals the value: texts exactly,
    // after trimming trailing blanks, numbers by value. Backed by an index built once per field,
    // so a look-up does not scan. Returns false and stays put when no row matches.
    bool Locate(const QString& field, const QVariant& value);

    // --- client-side filter: "FIELD=value" (the value may be quoted); empty shows every row ---
    QString Filter() const { return FFilter; }
    void SetFilter(const QString& filter);  // raises EOracleError for another form while it applies
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);

    // --- controls bound to the data set: while disabled, AfterScroll is not fired ---
    void DisableControls() { ++FDisabledCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisabledCount > 0; }

    // --- editing (OracleDataSetEditing.cpp) ---
    QString UpdatingTable;          // the table whose rows are edited; its ROWID must be selected
    TSequenceField SequenceField;   // gives a new row its key; empty when none
    bool RefreshAfterInsert = false;  // read the new row back (a trigger may have changed it)
    bool LockOnEdit = false;        // lock the row when its editing starts, after checking it is unchanged
    bool CommitOnPost = false;      // commit the session after each posted change or deletion

    TDataSetState State() const;
    void Insert();  // a new row before the current one; raises while the set is closed or being edited
    void Edit();
    void Post();
    void Delete();  // BeforeDelete may refuse by raising EAbort
    void Cancel();
    void SetFieldValue(const QString& field, const QVariant& value);  // only while editing or inserting

    TDataSetNotifyEvent AfterScroll;   // after the data set moved to another row
    TDataSetNotifyEvent BeforeDelete;  // before the current row is deleted

private:
    friend class TField;
    QVariant Cell(int column) const;  // the current row's value; null without a current row
    int CurrentIndex() const  // the current row in FData.Rows; -1 without one
    {
        return FRecNo >= 0 && FRecNo < FVisible.size() ? FVisible[FRecNo] : -1;
    }
    QString CellKey(int row, int column) const;  // a non-null cell as the column's index keys it
    int ColumnIndex(const QString& name) const;  // -1 when missing
    QString LocateKey(int column, const QVariant& value) const;  // a value as the column's index keys it
    bool SameValue(int column, const QVariant& a, const QVariant& b) const;
    QVariant BindValue(int column, const QVariant& value) const;  // typed for the server, NULL typed too
    // A value set on a field as the row keeps it and the post sends it, as a variable binds it: an
    // empty text on a number or date field, and a null date, the zero date or the number 0 on a date
    // field, are NULL; a value that is no number or date (WallClockFromValue), and an unsigned number
    // past 64 signed bits, raise, naming the field, before anything is sent.
    QVariant EditedValue(int column, const QVariant& value) const;
    void ApplyFilter();   // rebuilds the visible rows and moves to the first
    bool Visible(int row) const;
    void Scrolled();      // fires AfterScroll unless the controls are disabled
    QVector<QVariant>& CurrentRow();

    // editing helpers
    void RequireBrowsing() const;
    void RequireCurrentRow() const;
    int RowIdColumn() const;  // raises when the select does not name the ROWID
    QString TableName() const;  // raises when UpdatingTable is not a plain name
    TOracleSession::Result ReadByRowId(const QString& rowId, bool lock);
    void CheckUnchanged(const TOracleSession::Result& tableRow) const;
    void CopyFromTable(const TOracleSession::Result& tableRow);
    QString ReturningRowId() const;
    void PostInsert();
    void PostEdit();
    void FinishPost();
    void RemoveCurrentRow();

    bool FActive = false;
    bool FEof = true;
    int FRecNo = 0;       // position among the visible rows
    TOracleSession::Result FData;  // every fetched row, also the filtered-out ones
    QVector<int> FVisible;         // visible rows: indexes into FData.Rows, in order
    QHash<int, QHash<QString, int>> FIndexes;  // column -> (key -> first visible position)
    QString FFilter;
    bool FFiltered = false;
    int FFilterColumn = -1;
    QString FFilterValue;
    int FDisabledCount = 0;
    TDataSetState FState = dsBrowse;
    QVector<QVariant> FOldValues;  // the row as it was when editing started
};
