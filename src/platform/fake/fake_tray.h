/*
 * A fake Tray for tests. The tray calls and the fail_ setters share one mutex, and the inspectors
 * return copies taken under it, so a test reads a snapshot while another thread updates the tray.
 * host_available is an atomic kept outside the mutex.
 */
#pragma once

#include "src/platform/tray.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace orvik::platform {

// A tray for tests: keeps the setup it was built with and every tooltip and
// image it was given; can be told to fail.
class FakeTray final : public Tray {
public:
    std::expected<void, QString> create(const TrayIconSetup &setup) override
    {
        std::lock_guard lock(mutex_);
        if (!create_failure_.isEmpty())
            return std::unexpected(create_failure_);
        // The whole setup is kept and the tooltip starts from it; later set_tooltip calls change
        // only the tooltip.
        setup_ = setup;
        tooltip_ = setup.tooltip;
        return {};
    }
    bool has_icon(const QString &id) const override
    {
        std::lock_guard lock(mutex_);
        // This is false until a create succeeds, and false for any id other than the one created.
        return setup_ && setup_->id == id;
    }
    bool host_available() const override { return host_available_; }
    void set_host_available(bool available) { host_available_ = available; }

    // The icon id is ignored: the tooltip is set whatever id is given.
    std::expected<void, QString> set_tooltip(const QString &, const QString &text) override
    {
        std::lock_guard lock(mutex_);
        if (!tooltip_failure_.isEmpty())
            return std::unexpected(tooltip_failure_);
        tooltip_ = text;
        return {};
    }
    std::expected<void, QString> set_image(const QString &, const QImage &image) override
    {
        std::lock_guard lock(mutex_);
        if (!image_failure_.isEmpty())
            return std::unexpected(image_failure_);
        // Each successful image is appended, so images() lists them in order.
        images_.push_back(image);
        return {};
    }

    void fail_create_with(const QString &text) { set(create_failure_, text); }
    void fail_tooltips_with(const QString &text) { set(tooltip_failure_, text); }
    void fail_images_with(const QString &text) { set(image_failure_, text); }

    std::optional<TrayIconSetup> setup() const { return get(setup_); }
    QString tooltip() const { return get(tooltip_); }
    std::vector<QImage> images() const { return get(images_); }

private:
    // The field is copied under the lock, so callers never see a half-updated field.
    template <typename T> T get(const T &field) const
    {
        std::lock_guard lock(mutex_);
        return field;
    }
    void set(QString &field, const QString &text)
    {
        std::lock_guard lock(mutex_);
        field = text;
    }

    mutable std::mutex mutex_;
    std::atomic<bool> host_available_{true};
    std::optional<TrayIconSetup> setup_;
    QString tooltip_;
    std::vector<QImage> images_;
    QString create_failure_;
    QString tooltip_failure_;
    QString image_failure_;
};

}  // namespace orvik::platform
