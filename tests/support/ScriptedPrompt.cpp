/*
 * Implements the scripted Prompt responder. Messages, questions and text requests log their text
 * or label with its title. Each answer is taken from the front of a queue in the order the
 * requests arrive. File, folder and print dialogs log nothing and draw from the same texts queue
 * as text requests, so a test scripts them in the order the window asks.
 */
#include "support/ScriptedPrompt.h"

#include <QPrinter>

namespace shelvar::test {

void ScriptedPrompt::message(Prompt::Kind, const QString& text, const QString& title)
{
    messages << text;
    titles << title;
}

bool ScriptedPrompt::question(const QString& text, const QString& title)
{
    messages << text;
    titles << title;
    // An empty answers queue gives false, so an unscripted question reads as No.
    return answers.isEmpty() ? false : answers.dequeue();
}

std::optional<QString> ScriptedPrompt::nextText()
{
    return texts.isEmpty() ? std::nullopt : texts.dequeue();
}

std::optional<QString> ScriptedPrompt::text(const QString& title, const QString& label, const QString&, bool)
{
    messages << label;
    titles << title;
    return nextText();
}

std::optional<QString> ScriptedPrompt::openFile(const QString&, const QString&)
{
    return nextText();
}

std::optional<QString> ScriptedPrompt::saveFile(const QString&, const QString&, const QString&)
{
    return nextText();
}

std::optional<QString> ScriptedPrompt::folder(const QString&)
{
    return nextText();
}

bool ScriptedPrompt::printSetup(QPrinter& printer)
{
    const auto answer = nextText();
    if (!answer)
        return false;
    // A .pdf answer redirects the printer to a PDF file of that name; an empty text accepts and
    // leaves the printer as it was.
    if (answer->endsWith(QLatin1String(".pdf"))) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*answer);
    } else if (!answer->isEmpty()) {
        printer.setPrinterName(*answer);
    }
    return true;
}

} // namespace shelvar::test
