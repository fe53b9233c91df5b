/*
 * Tests an item's text against a fixed text by containment, prefix, suffix or equality, or the
 * negation of one of these. Both texts get the same folding before they meet: the fixed one once,
 * when predicate builds its closure, the item's at each call. The right-hand side is stored
 * unfolded, so the raw form keeps its original spelling. Reading the raw form goes through the
 * setters and therefore through their checks.
 */
#include "companion/TVKStringItemFilter.h"

#include "companion/TVKItemFilterEvaluation.h"
#include "companion/TVKItemKeys.h"

using namespace TVKItemFilterConstants;

TVKStringItemFilter::TVKStringItemFilter(const QString &leftHandSideRepresentedObject)
    : TVKAbstractComparisonItemFilter(leftHandSideRepresentedObject)
{
}

TVKStringItemFilter::~TVKStringItemFilter() = default;

void TVKStringItemFilter::setOperator(quint64 filterOperator)
{
    // Keeps m_operator within the table, since stringOperator() casts it to the enum without a
    // check.
    setOperatorIfInTable(filterOperator, kStringOperatorCount,
                         stringOperatorName(stringOperator()));
}

void TVKStringItemFilter::setRightHandSide(const QVariant &rightHandSide)
{
    if (!isValidRightHandSide(rightHandSide)) {
        warnInvalidRightHandSide(QStringLiteral("a string"));
        // The previous text is dropped too, so after a refusal the filter acts as one without a
        // right-hand side.
        m_rightHandSide = QVariant();
        return;
    }
    m_rightHandSide = rightHandSide;
}

bool TVKStringItemFilter::isValidRightHandSide(const QVariant &rightHandSide)
{
    // The type must be exactly QString: a variant holding the number 5 is refused, although
    // QVariant could convert it. An empty string is valid.
    return !rightHandSide.isValid() || rightHandSide.metaType().id() == QMetaType::QString;
}

TVKItemFilter::Predicate TVKStringItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    const QLMResolvedKey key = resolvedLeftHandSide(resolver);
    const QString needle = TVKItemFilterEvaluation::foldedForComparison(m_rightHandSide.toString());
    const auto op = stringOperator();
    return [key, needle, op](const QLMKeyedValues &item) {
        const QVariant value = item.valueForResolvedKey(key);
        // Only real strings are read. A number under the key counts as empty text, so "contains 5"
        // does not match an item that holds the number 15.
        const QString text = value.metaType().id() == QMetaType::QString
            ? TVKItemFilterEvaluation::foldedForComparison(value.toString())
            : QString();
        // With an empty needle, the containment, prefix and suffix tests hold for every text and
        // their negations for none, while Is and IsNot depend on whether the folded text is empty.
        switch (op) {
        case Operator::Contains:
            return text.contains(needle);
        case Operator::DoesNotContain:
            return !text.contains(needle);
        case Operator::BeginsWith:
            return text.startsWith(needle);
        case Operator::DoesNotBeginWith:
            return !text.startsWith(needle);
        // Folding has already turned "Résumé.PDF" into "resume.pdf", so it ends with a right-hand
        // side of ".pdf" as well as ".Pdf".
        case Operator::EndsWith:
            return text.endsWith(needle);
        case Operator::DoesNotEndWith:
            return !text.endsWith(needle);
        case Operator::Is:
            return text == needle;
        case Operator::IsNot:
            return text != needle;
        }
        // Reached when op holds a number that none of the cases names; such a filter matches
        // nothing.
        return false;
    };
}

QVariantMap TVKStringItemFilter::rawPropertyListRepresentation() const
{
    QVariantMap raw = TVKAbstractComparisonItemFilter::rawPropertyListRepresentation();
    raw.insert(kOperatorKey, stringOperatorName(stringOperator()));
    // An empty string is still written; only an unset right-hand side is left out.
    if (m_rightHandSide.isValid()) {
        raw.insert(kRightHandSideKey, m_rightHandSide);
    }
    return raw;
}

QString TVKStringItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKStringItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"StringItemFilter";
}

std::shared_ptr<TVKStringItemFilter>
TVKStringItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    const std::optional<QString> leftHandSide
        = leftHandSideFromRawPropertyListRepresentation(raw, leftHandSideRule());
    if (!leftHandSide) {
        return nullptr;
    }
    auto filter = std::make_shared<TVKStringItemFilter>(*leftHandSide);
    filter->setOperator(namedNumberFromRawPropertyListRepresentation(
        raw, kOperatorKey, QStringLiteral("operator"), stringOperatorFromName, stringOperatorName,
        Operator::Contains));
    const QVariant rightHandSide = raw.value(kRightHandSideKey);
    filter->setRightHandSide(rightHandSide);
    return filter;
}

const TVKAbstractComparisonItemFilter::LeftHandSideRule &TVKStringItemFilter::leftHandSideRule()
{
    static const LeftHandSideRule rule{{TVKItemKeys::name, TVKItemKeys::lastResolvedFileName,
                                        TVKItemKeys::lastResolvedFilePath,
                                        TVKItemKeys::lastResolvedFileExtension},
                                       true,
                                       TVKItemKeys::name};
    return rule;
}
