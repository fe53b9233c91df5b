#pragma once

#include <QString>
#include <QStringView>

#include <utility>

// A text as the items of a library keep their names, folder paths, extensions and text attribute
// values: its UTF-16 characters in one block of their exact size with their count and a reference
// count, shared by the copies of the text, which never changes. The text is one pointer, against a
// QString's three words, and the block has 8 bytes besides the characters, against a QString
// buffer's header of 16 and its ending 0; an empty text keeps no block. A library holds a million
// items and more with a few texts each, and texts that repeat (folders, extensions, a keyword)
// share one block. QStringView reads the characters in place; a QString is a copy of them.
//
// Copies may be made, read and destroyed on any thread; one object is not changed by two threads
// at once, as with QString.
class TVKItemText
{
public:
    // The block: the counts, then the characters.
    struct Block;

    TVKItemText() noexcept = default;
    // The characters of `text`; no block for an empty one. A text longer than 2^32 - 1
    // characters, which no stored library holds, is cut to that length (logged).
    explicit TVKItemText(QStringView text);
    TVKItemText(const TVKItemText &other) noexcept;
    TVKItemText(TVKItemText &&other) noexcept : m_block(std::exchange(other.m_block, nullptr)) { }
    TVKItemText &operator=(const TVKItemText &other) noexcept;
    TVKItemText &operator=(TVKItemText &&other) noexcept;
    ~TVKItemText();

    bool isEmpty() const noexcept { return !m_block; }
    QStringView view() const noexcept;
    // A QString of the characters; "" for an empty text (the owner tells nil and "" apart).
    QString toString() const;
    // Whether another text than this one shares the block; false for an empty text.
    bool isShared() const noexcept;

private:
    const Block *m_block = nullptr;
};
