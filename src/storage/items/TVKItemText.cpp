#include "storage/items/TVKItemText.h"

#include "platform/Log.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>

struct TVKItemText::Block
{
    // The texts that share the block, less one: a relaxed increment makes a copy.
    mutable std::atomic<quint32> sharers{0};
    quint32 size = 0;

    // The characters follow the counts, in the same allocation.
    const char16_t *characters() const
    {
        return reinterpret_cast<const char16_t *>(reinterpret_cast<const std::byte *>(this)
                                                  + sizeof(Block));
    }
};
static_assert(sizeof(TVKItemText::Block) == 8 && alignof(TVKItemText::Block) >= alignof(char16_t));

namespace {

void retain(const TVKItemText::Block *block)
{
    if (block) {
        block->sharers.fetch_add(1, std::memory_order_relaxed);
    }
}

void releaseBlock(const TVKItemText::Block *block)
{
    // The last text that lets go frees it; acquire-release, so that what other threads did with
    // the characters is done before.
    if (block && block->sharers.fetch_sub(1, std::memory_order_acq_rel) == 0) {
        block->~Block();
        ::operator delete(const_cast<TVKItemText::Block *>(block));
    }
}

} // namespace

TVKItemText::TVKItemText(QStringView text)
{
    if (text.isEmpty()) {
        return;
    }
    constexpr qsizetype kLongest = std::numeric_limits<quint32>::max();
    if (text.size() > kLongest) {
        QLM_UNLIKELY_CONTINUE(u"A text of " + QString::number(text.size())
                              + u" characters is cut to " + QString::number(kLongest) + u'.');
        text.truncate(kLongest);
    }
    void *memory = ::operator new(sizeof(Block) + size_t(text.size()) * sizeof(char16_t));
    auto *block = new (memory) Block;
    block->size = quint32(text.size());
    std::memcpy(const_cast<char16_t *>(block->characters()), text.utf16(),
                size_t(text.size()) * sizeof(char16_t));
    m_block = block;
}

TVKItemText::TVKItemText(const TVKItemText &other) noexcept : m_block(other.m_block)
{
    retain(m_block);
}

// Retained before the old block is released, so that assigning an item's text to itself keeps it.
// NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
TVKItemText &TVKItemText::operator=(const TVKItemText &other) noexcept
{
    retain(other.m_block);
    releaseBlock(std::exchange(m_block, other.m_block));
    return *this;
}

TVKItemText &TVKItemText::operator=(TVKItemText &&other) noexcept
{
    if (this != &other) {
        releaseBlock(std::exchange(m_block, std::exchange(other.m_block, nullptr)));
    }
    return *this;
}

TVKItemText::~TVKItemText()
{
    releaseBlock(m_block);
}

QStringView TVKItemText::view() const noexcept
{
    if (!m_block) {
        return QStringView(u"", 0);
    }
    return view(m_block);
}

QString TVKItemText::toString() const
{
    if (!m_block) {
        return QStringLiteral("");
    }
    return string(m_block);
}

QStringView TVKItemText::view(const Block *block) noexcept
{
    return QStringView(block->characters(), qsizetype(block->size));
}

QString TVKItemText::string(const Block *block)
{
    return view(block).toString();
}

bool TVKItemText::isShared() const noexcept
{
    return m_block && m_block->sharers.load(std::memory_order_acquire) != 0;
}

TVKItemText TVKItemText::adopt(const Block *block) noexcept
{
    TVKItemText text;
    text.m_block = block;
    return text;
}
