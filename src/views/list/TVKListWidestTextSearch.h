#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAbstractItemModel;
class TVKListCellsDelegate;

// The widest text of one column of the item list, for size to fit: the text of all its rows that
// the style makes widest in the column's font (QCommonStyle lays a cell's text out with
// QTextLayout; its widest line counts). Every distinct text is measured once, which is most of
// the work. What the delegate says of the column's texts (TVKListCellsDelegate::columnTexts)
// spares making the text of every row on the main thread:
// - texts that are the raw values (names, file names, paths) are only measured;
// - dates and other values (sizes) are written from their raw values, each distinct one once, on
//   background threads;
// - the rest (the Type column, attribute columns) through the delegate's textForCell on the main
//   thread, once per distinct raw value.
//
// A search object reads the rows on the main thread in slices of at most kSliceMilliseconds, so
// that the window keeps answering, and writes and measures on the program's pool of threads, in
// pieces, each with a copy of the font of its own (QFont is reentrant, not thread-safe). It ends
// with finished() on the main thread, or with invalidated() when the model changed its rows or
// the column's values meanwhile (the result would be of rows no longer shown); nothing comes
// after it is destroyed, which also stops the background work.
class TVKListWidestTextSearch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListWidestTextSearch)

public:
    // How long one slice of reading rows keeps the main thread from its events at most.
    static constexpr int kSliceMilliseconds = 8;

    struct Result
    {
        // The widest text; null when no row of the column has one.
        QString text;
        double width = 0;
    };

    // Every row at once, on the calling (main) thread.
    static Result widestText(const QAbstractItemModel *model, int column,
                             const TVKListCellsDelegate &delegate, const QFont &font);

    // A search of `column` of `model` with the cells of `delegate` (both held weakly: without them
    // the search ends without a result) in `font`, begun by start().
    TVKListWidestTextSearch(const QAbstractItemModel *model, int column,
                            const TVKListCellsDelegate *delegate, const QFont &font,
                            QObject *parent = nullptr);
    ~TVKListWidestTextSearch() override;

    void start();

signals:
    void finished(const TVKListWidestTextSearch::Result &result);
    void invalidated();

private:
    struct Rows;
    struct Shared;

    void readSlice();
    void measureInBackground();
    void invalidate();

    QPointer<const QAbstractItemModel> m_model;
    int m_column;
    QPointer<const TVKListCellsDelegate> m_delegate;
    std::unique_ptr<Rows> m_rows;
    std::shared_ptr<Shared> m_shared;
    int m_nextRow = 0;
    bool m_running = false;
};
