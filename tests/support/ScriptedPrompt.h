#pragma once

#include "widgets/Prompt.h"

#include <QQueue>
#include <QStringList>

namespace shelvar::test {

// Records every text a window shows and answers from a script. Installed for
// its lifetime. An unscripted question answers No; an unscripted text or file
// request answers Cancel.
class ScriptedPrompt : public Prompt::Responder {
public:
    ScriptedPrompt() { previous_ = Prompt::setResponder(this); }
    ~ScriptedPrompt() override { Prompt::setResponder(previous_); }

    QStringList messages;   // every message and question text, in order
    QStringList titles;     // their titles
    QQueue<bool> answers;   // for questions
    QQueue<std::optional<QString>> texts; // for text, password, file and folder requests

    void message(Prompt::Kind, const QString& text, const QString& title) override;
    bool question(const QString& text, const QString& title) override;
    std::optional<QString> text(const QString& title, const QString& label, const QString& initial,
                                bool password) override;
    std::optional<QString> openFile(const QString& title, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title, const QString& suggested, const QString& filter) override;
    std::optional<QString> folder(const QString& title) override;
    // Print dialogs answer from texts: nothing cancels, a text accepts (a
    // printer name, when not empty); the file name of a PDF printer when it ends in .pdf.
    bool printSetup(QPrinter& printer) override;

private:
    std::optional<QString> nextText();
    Prompt::Responder* previous_ = nullptr;
};

} // namespace shelvar::test
