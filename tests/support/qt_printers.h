/*
 * Gives GoogleTest PrintTo overloads for QString, QStringList and the JSON types, so failed
 * expectations show these values as readable text. Strings are printed in double quotes, lists as
 * comma-separated items in brackets, and JSON in compact form.
 */
#pragma once
// Readable GoogleTest failure output for Qt values.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
inline void PrintTo(const QJsonObject &o, std::ostream *os)
{
    *os << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray &a, std::ostream *os)
{
    *os << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonValue &v, std::ostream *os)
{
    // A bare QJsonValue cannot be a document, so it is wrapped in a one-element array and the two
    // brackets are cut off afterwards: the number 5 prints as 5, and the string a prints as "a".
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    *os << wrapped.mid(1, wrapped.size() - 2).toStdString();
}
