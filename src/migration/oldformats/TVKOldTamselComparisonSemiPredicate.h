#pragma once

#include "migration/oldformats/TVKOldTamselSemiPredicate.h"

#include <QVariant>

// The old predicates' comparisons: a key path, a right-hand side and an operator number. The
// base decodes "keyPath" and "rightHandSide", each subclass "operator" after it; the four
// subclasses differ only by class. See TVKOldTamselSemiPredicate.h for the archived layout.
class TVKOldTamselComparisonSemiPredicate : public TVKOldTamselSemiPredicate
{
public:
    enum class Kind { Text, Number, Date, Type };

    const QString &keyPath() const { return m_keyPath; }
    const QVariant &rightHandSide() const { return m_rightHandSide; }
    quint64 comparisonOperator() const { return m_operator; }

    // The comparison of `kind` decoded from `coder`; null with `why` otherwise.
    static Pointer initWithCoder(Kind kind, const platform::KeyedArchive::ArchivedObject &coder,
                                 QString *why);
    // A comparison made in memory (tests and conversions).
    static Pointer make(Kind kind, const QString &keyPath, const QVariant &rightHandSide,
                        quint64 comparisonOperator);
    static QString storedClassName(Kind kind);

protected:
    TVKOldTamselComparisonSemiPredicate(QString keyPath, QVariant rightHandSide, quint64 op)
        : m_keyPath(std::move(keyPath)), m_rightHandSide(std::move(rightHandSide)), m_operator(op)
    {
    }

private:
    QString m_keyPath;
    QVariant m_rightHandSide;
    quint64 m_operator;
};

#define TVK_OLD_TAMSEL_COMPARISON(ClassName, StoredName)                                           \
    class ClassName final : public TVKOldTamselComparisonSemiPredicate                             \
    {                                                                                              \
    public:                                                                                        \
        ClassName(QString keyPath, QVariant rightHandSide, quint64 op)                             \
            : TVKOldTamselComparisonSemiPredicate(std::move(keyPath), std::move(rightHandSide),    \
                                                  op)                                              \
        {                                                                                          \
        }                                                                                          \
        QString className() const override { return QStringLiteral(StoredName); }                  \
    };

TVK_OLD_TAMSEL_COMPARISON(TVKOldTamselTextComparisonSemiPredicate, "TextComparisonSemiPredicate")
TVK_OLD_TAMSEL_COMPARISON(TVKOldTamselNumberComparisonSemiPredicate,
                          "NumberComparisonSemiPredicate")
TVK_OLD_TAMSEL_COMPARISON(TVKOldTamselDateComparisonSemiPredicate, "DateComparisonSemiPredicate")
TVK_OLD_TAMSEL_COMPARISON(TVKOldTamselTypeComparisonSemiPredicate, "TypeComparisonSemiPredicate")

#undef TVK_OLD_TAMSEL_COMPARISON
