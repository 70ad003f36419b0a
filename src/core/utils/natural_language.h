#pragma once

#include <QString>
#include <QStringList>

// Light-weight language helpers. Time phrases and query distillation live in
// natural_language_query.h.
namespace NaturalLanguage {

// Every ASCII word of one capital and at least two small letters ("\b[A-Z][a-z]{2,}\b"), except
// "The", "This", "That", "From", "With", "Your" and "Screenshot"; lower-cased, in order of
// appearance, repeats kept.
QStringList extractProperNouns(const QString& text);

// A lower-cased word and the singulars it may be the plural of: "tools" gives "tools" and
// "tool"; "boxes" "boxes", "boxe" and "box"; "properties" also "property". Words shorter than
// four letters or ending in "ss" give only themselves. Two words name the same thing when their
// forms share one.
QStringList singularForms(const QString& word);

} // namespace NaturalLanguage
