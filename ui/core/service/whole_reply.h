#pragma once
// Whether an answer whose headers arrived also arrived whole. Qt can finish
// a reply whose peer closed early without an error, so besides the transfer's
// own error the body is held against the length the headers announced.

#include <QString>

#include <optional>

class QNetworkReply;

namespace orvik::ui {

// Empty when the finished `reply` came whole with `received` body bytes;
// otherwise why it did not, in the transfer's own words.
std::optional<QString> replyCutOff(const QNetworkReply &reply, qsizetype received);

}  // namespace orvik::ui
