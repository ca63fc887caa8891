#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;
class QWidget;

namespace shelvar {

// The one way a window talks to the operator: messages, Yes/No questions,
// text and password input, file and folder choice. Normal runs show Qt
// dialogs with the exact texts; tests install a Responder that records every
// text and gives scripted answers.
class Prompt {
public:
    enum class Kind { Information, Warning, Error };

    struct Responder {
        virtual ~Responder() = default;
        virtual void message(Kind kind, const QString& text, const QString& title) = 0;
        virtual bool question(const QString& text, const QString& title) = 0;
        virtual std::optional<QString> text(const QString& title, const QString& label,
                                            const QString& initial, bool password) = 0;
        virtual std::optional<QString> openFile(const QString& title, const QString& filter) = 0;
        virtual std::optional<QString> saveFile(const QString& title, const QString& suggested,
                                                const QString& filter) = 0;
        virtual std::optional<QString> folder(const QString& title) = 0;
        // The print dialog on printer; true when accepted (printer then holds the choices).
        virtual bool printSetup(QPrinter& /*printer*/) { return false; }
    };

    // Information box; the title defaults to the application's.
    static void info(QWidget* parent, const QString& text, const QString& title = {});
    static void warn(QWidget* parent, const QString& text, const QString& title = {});
    static void error(QWidget* parent, const QString& text, const QString& title = {});
    // Yes/No box; true for Yes.
    static bool ask(QWidget* parent, const QString& text, const QString& title = {});
    static std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& initial = {});
    static std::optional<QString> askPassword(QWidget* parent, const QString& title, const QString& label,
                                              const QString& initial = {});
    static std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& filter = {});
    static std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                           const QString& suggested = {}, const QString& filter = {});
    static std::optional<QString> folder(QWidget* parent, const QString& title);
    // The print dialog (printer, page range, copies) on printer; true when
    // accepted, with the choices in printer. It offers no printing to a file.
    static bool printSetup(QWidget* parent, QPrinter& printer);

    // Installs a responder (nullptr restores the dialogs); returns the previous one.
    static Responder* setResponder(Responder* responder);
};

} // namespace shelvar
