// Reading and writing settings-sized property lists (a preferences dictionary of a few hundred
// entries, and a large one of 10,000) against a baseline that produces or parses the same XML
// with plain QXmlStreamWriter/QXmlStreamReader and no type mapping. Each of our benchmarks runs
// the baseline for as many iterations as itself, in the same process, and reports
// ratio = our time / baseline time as a counter.

#include "platform/PropertyList.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <chrono>
#include <vector>

using namespace platform;

namespace {

// A preferences dictionary with the usual mix: flags, counts, sizes, names, dates, bookmarks
// (data) and short lists.
QVariantMap settings(int entries)
{
    QVariantMap map;
    // A fixed base date keeps the generated values the same from run to run.
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < entries; ++i) {
        // QVariantMap sorts by key, so padding to five digits keeps the entries in numeric order:
        // 42 gives TVKPreference00042, which sorts before TVKPreference00300.
        const QString key = QStringLiteral("TVKPreference%1").arg(i, 5, 10, QLatin1Char('0'));
        // The kinds take turns, so 300 entries make 42 full rounds and six more: 43 of each of the
        // first six kinds and 42 lists.
        switch (i % 7) {
        case 0:
            // Only multiples of 7 get here and their parity alternates, so both flags occur: 0 is
            // true, 7 false, 14 true.
            map.insert(key, i % 2 == 0);
            break;
        case 1:
            // Widened before multiplying, since large maps pass 32 bits: entry 9997 gives
            // 9,997,029,991.
            map.insert(key, qint64(i) * 1000003);
            break;
        case 2:
            map.insert(key, i * 0.37);
            break;
        case 3:
            // The ampersand has to be escaped in XML and the dash is not ASCII, so the text path
            // does more than copy plain letters.
            map.insert(key, QStringLiteral("Library %1 — Documents & Notes").arg(i));
            break;
        case 4:
            map.insert(key, base.addSecs(qint64(i) * 3601));
            break;
        case 5:
            // The fill byte wraps after 256 entries; 48 bytes become 64 characters of base64.
            map.insert(key, QByteArray(48, char(i)));
            break;
        default:
            map.insert(key, QVariantList{qint64(i), QStringLiteral("column"), false});
            break;
        }
    }
    return map;
}

// The baseline's input: the document as a list of writer calls with the text already made, so
// that it measures QXmlStreamWriter alone.
struct Token
{
    // Start opens an element that has children and End closes the innermost open one; Text and
    // Empty are whole leaf elements, with and without text.
    enum Kind { Start, End, Text, Empty } kind;
    QString name;
    QString text;
};

// Appends the writer calls that reproduce our own XML of the value. A start tag alone does not
// tell a container from a leaf, so each one is held as pending until the next start or end
// decides: in <dict><key>a</key></dict>, the start of key turns dict into Start, the end of key
// gives Text with "a", and the last end gives End.
void flatten(const QVariant &value, std::vector<Token> *tokens)
{
    const QByteArray xml = PropertyList::writeXml(value);
    QXmlStreamReader reader(xml);
    QString pendingName;
    QString pendingText;
    bool pending = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Another start before any end means that the held element has children.
            if (pending) {
                tokens->push_back({Token::Start, pendingName, {}});
            }
            pendingName = reader.name().toString();
            pendingText.clear();
            pending = true;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace between tags is only indentation. The text is appended because the reader
            // may deliver it in several pieces.
            if (pending && !reader.isWhitespace()) {
                pendingText += reader.text();
            }
            break;
        case QXmlStreamReader::EndElement:
            // Still pending at its end, the element is a leaf. A self-closing tag such as <true/>
            // is also reported as a start and an end, and becomes Empty.
            if (pending) {
                tokens->push_back(
                    {pendingText.isEmpty() ? Token::Empty : Token::Text, pendingName, pendingText});
                pending = false;
            } else {
                // No name is needed, since writeEndElement closes the last opened element.
                tokens->push_back({Token::End, {}, {}});
            }
            break;
        default:
            break;
        }
    }
}

QByteArray baselineWrite(const std::vector<Token> &tokens)
{
    QByteArray output;
    QXmlStreamWriter writer(&output);
    writer.setAutoFormatting(true);
    // A negative indent means tabs, here one for each level.
    writer.setAutoFormattingIndent(-1);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    for (const Token &token : tokens) {
        switch (token.kind) {
        case Token::Start:
            writer.writeStartElement(token.name);
            // The tokens carry no attributes, so the version is put back here, before anything
            // else is written into the element.
            if (token.name == u"plist") {
                writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
            }
            break;
        case Token::End:
            writer.writeEndElement();
            break;
        case Token::Text:
            writer.writeTextElement(token.name, token.text);
            break;
        case Token::Empty:
            writer.writeEmptyElement(token.name);
            break;
        }
    }
    writer.writeEndDocument();
    return output;
}

// Parses the whole document and keeps every text, as strings, without giving them types.
qsizetype baselineRead(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QStringList texts;
    while (!reader.atEnd()) {
        // atEnd() also turns true on a parse error, so malformed input ends the loop early with
        // the texts found so far.
        if (reader.readNext() == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            // The reader's text is a view that lasts only until the next readNext(), hence the
            // copy.
            texts.append(reader.text().toString());
        }
    }
    return texts.size();
}

double secondsOf(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WriteXml(benchmark::State &state)
{
    const QVariant value = settings(int(state.range(0)));
    std::vector<Token> tokens;
    flatten(value, &tokens);
    // The value and the tokens are made before the clock starts, so neither side pays for them.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PropertyList::writeXml(value));
    }
    const double ours = secondsOf(start);
    const auto baselineStart = std::chrono::steady_clock::now();
    // The count is complete only after the loop above. The benchmark's own timer has stopped by
    // then, so the baseline adds nothing to the reported time.
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        benchmark::DoNotOptimize(baselineWrite(tokens));
    }
    // Above 1 we are slower: 0.6 s against 0.2 s gives 3.
    state.counters["ratio"] = ours / secondsOf(baselineStart);
    state.counters["entries"] = double(state.range(0));
}

void BM_ReadXml(benchmark::State &state)
{
    // Both readers get the same bytes, made by our own writer.
    const QByteArray xml = PropertyList::writeXml(settings(int(state.range(0))));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PropertyList::readXml(xml));
    }
    const double ours = secondsOf(start);
    const auto baselineStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        benchmark::DoNotOptimize(baselineRead(xml));
    }
    state.counters["ratio"] = ours / secondsOf(baselineStart);
    state.counters["entries"] = double(state.range(0));
    // The total over all iterations, from which the library derives the bytes per second.
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}

// The baseline on its own, so that its absolute time gets a row beside ours.
void BM_WriteBaseline(benchmark::State &state)
{
    std::vector<Token> tokens;
    flatten(settings(int(state.range(0))), &tokens);
    for (auto _ : state) {
        benchmark::DoNotOptimize(baselineWrite(tokens));
    }
}

void BM_ReadBaseline(benchmark::State &state)
{
    const QByteArray xml = PropertyList::writeXml(settings(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(baselineRead(xml));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}

} // namespace

BENCHMARK(BM_WriteXml)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBaseline)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadXml)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBaseline)->Arg(300)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
