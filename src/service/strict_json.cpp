/*
 * Parses JSON into Qt's QJsonValue through nlohmann's SAX parser, refusing a repeated member name
 * within one object and nesting past kMaxDepth. Builder keeps a stack of open objects and arrays.
 * Each scalar is put into the top frame, and closing a container moves it into its parent or, at
 * the bottom, into the result.
 */
#include "src/service/strict_json.h"

#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <vector>

namespace orvik::native {
namespace {

// Deeper nesting than any answer of ours needs; the values built here are
// later copied, printed and destroyed recursively, so an unbounded depth
// would let a hostile reply exhaust the stack.
constexpr std::size_t kMaxDepth = 512;

// Builds Qt JSON values from the SAX events of nlohmann's parser and rejects
// duplicate member names as they appear.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return put(QJsonValue::Null); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(static_cast<qint64>(v)); }
    // Values above qint64's maximum become doubles and may lose their exact integer digits.
    bool number_unsigned(number_unsigned_t v) override
    {
        return v <= static_cast<number_unsigned_t>(std::numeric_limits<qint64>::max()) ? put(static_cast<qint64>(v))
                                                                                       : put(static_cast<double>(v));
    }
    bool number_float(number_float_t v, const string_t &) override { return put(v); }
    bool string(string_t &v) override { return put(QString::fromStdString(v)); }
    bool binary(binary_t &) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override
    {
        // The check comes before the push, so at most kMaxDepth containers are ever open at once,
        // and starting one more fails the parse.
        if (stack_.size() >= kMaxDepth)
            return too_deep();
        stack_.push_back(Frame{QJsonObject(), {}, {}, {}, true});
        return true;
    }
    // The name stays in frame.key until the next value is put; keys holds every name seen in this
    // object, so a second occurrence stops the parse.
    bool key(string_t &name) override
    {
        auto &frame = stack_.back();
        frame.key = QString::fromStdString(name);
        if (frame.keys.contains(frame.key))
            return fail("duplicate member `" + name + "`");
        frame.keys.insert(frame.key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (stack_.size() >= kMaxDepth)
            return too_deep();
        stack_.push_back(Frame{{}, QJsonArray(), {}, {}, false});
        return true;
    }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &ex) override
    {
        // A message that fail already set is kept rather than overwritten.
        if (error_.isEmpty())
            error_ = QString::fromStdString(ex.what());
        return false;
    }

    QJsonValue result() const { return result_; }
    QString error() const { return error_; }

private:
    // Only object or array is used, as chosen by is_object; key and keys matter only for objects.
    struct Frame {
        QJsonObject object;
        QJsonArray array;
        QString key;
        QSet<QString> keys;
        bool is_object;
    };

    bool put(const QJsonValue &value)
    {
        if (stack_.empty()) {
            result_ = value;
            return true;
        }
        auto &frame = stack_.back();
        if (frame.is_object)
            frame.object.insert(frame.key, value);
        else
            frame.array.append(value);
        return true;
    }
    bool close()
    {
        // put() targets stack_.back(), so the finished container is taken off the stack before it
        // is put into its parent.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        return frame.is_object ? put(frame.object) : put(frame.array);
    }
    bool too_deep() { return fail("values nested deeper than " + std::to_string(kMaxDepth) + " levels"); }
    bool fail(const std::string &why)
    {
        error_ = QString::fromStdString(why);
        return false;
    }

    std::vector<Frame> stack_;
    QJsonValue result_;
    QString error_;
};

}  // namespace

std::expected<QJsonValue, QString> parse_json_strict(QByteArrayView text)
{
    Builder builder;
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                              /*strict=*/true);
    if (!ok)
        return std::unexpected(builder.error().isEmpty() ? QStringLiteral("invalid JSON") : builder.error());
    return builder.result();
}

}  // namespace orvik::native
