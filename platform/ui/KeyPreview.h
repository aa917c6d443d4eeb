#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace platform {

// A window's key preview: every key press in one of its widgets goes to the handler before the
// widget gets it, through an event filter on the application. A key the handler takes goes no
// further.
class KeyPreview : public QObject {
public:
    // True: the key is taken.
    using Handler = std::function<bool(QKeyEvent& event)>;

    KeyPreview(QWidget* window, Handler handler);
    ~KeyPreview() override;
    KeyPreview(const KeyPreview&) = delete;
    KeyPreview& operator=(const KeyPreview&) = delete;

    // Starts previewing; nothing when it already does.
    void Start();
    void Stop();
    bool On() const { return on_; }

    // No preview while it lives; afterwards as before.
    class Pause {
    public:
        explicit Pause(KeyPreview& preview) : preview_(preview), was_(preview.on_) {
            preview_.on_ = false;
        }
        ~Pause() { preview_.on_ = was_; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        KeyPreview& preview_;
        const bool was_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Handler handler_;
    bool installed_ = false;
    bool on_ = false;
};

} // namespace platform
