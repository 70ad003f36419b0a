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

} // namespace NaturalLanguage
