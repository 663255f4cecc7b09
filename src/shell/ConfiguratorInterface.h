#pragma once
// What the main window forwards to the active configurator. A model that
// does not offer an operation keeps the default, and the main window skips
// it (offers() tells which).
#include "Model.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace aviary {

class ConfiguratorInterface
{
public:
    enum class Operation {
        LoadFromFileBuffer,
        StoreToFileBuffer,
        ResponseTimerOnRead, // Read Device starts the response timer
        WriteDevice,
        UpdateFirmware,
        FirmwareStep,
        ConfigSendStep,
        PrintReport,
        Compare, // Compare with File, Compare with Device
    };

    // Where the configuration the next read brings goes.
    enum class ReadTarget {
        Window,     // Read Device: shown in the window
        Comparison, // Compare with Device: compared with the window, which stays as it is
    };

    virtual ~ConfiguratorInterface() = default;

    virtual Model model() const = 0;
    virtual bool offers(Operation op) const = 0;
    // Why the main window's command for op cannot serve this model; while
    // the window is active the command is disabled with this as its tool
    // tip. Empty: the command stays as it is.
    virtual QString unavailableReason(Operation op) const
    {
        Q_UNUSED(op)
        return {};
    }

    // Run by the main window once the window has been created and
    // translated: loads the default configuration.
    virtual void startUp() {}

    // Every configurator has a byte handler; bytes arrive one per call on the UI thread.
    virtual bool ReceiveByte(uint8_t byte) = 0;

    virtual void loadFromFileBuffer() {}
    // False when nothing could be stored (the window has said why): the
    // file must then not be written.
    virtual bool storeToFileBuffer() { return true; }
    virtual void startResponseTimer() {}
    virtual void writeDevice() {}
    virtual void updateFirmware() {}
    virtual bool sendFirmwareBlock() { return true; } // one firmware step, UI thread
    virtual void ConfigSendStep() {}                  // runs on the CfgThread
    virtual void printReport() {}

    // Read Device or Compare with Device run by the configurator itself,
    // which opens the port and tells how the read ended: true, whether or
    // not it started. False: the main window sends the read request and the
    // byte handler takes the answer (a Read Device only).
    virtual bool readDevice(ReadTarget target)
    {
        Q_UNUSED(target)
        return false;
    }
    // The port went away under the program; the main window has closed it.
    virtual void portLost() {}
    // Compares the configuration shown with a file's bytes; fileName names
    // the file's side of the list.
    virtual void compareWithFile(const QByteArray &fileBytes, const QString &fileName)
    {
        Q_UNUSED(fileBytes)
        Q_UNUSED(fileName)
    }

    // Unsaved edits, for windows whose configuration can be saved. A window
    // tells whether the configuration it shows differs from the one last
    // read, opened, saved or written; a QWidget configurator also keeps its
    // windowModified in step, which is how the main window learns of a
    // change (QEvent::ModifiedChange).
    virtual bool isModified() { return false; }
    // What the window shows now has been saved.
    virtual void markUnmodified() {}
    // The file the configuration belongs to, for the window's own captions.
    virtual void showDocumentName(const QString &name) { Q_UNUSED(name) }
    // The language has changed and the window has been translated again:
    // what it composes itself (its dialogs, texts it put together) follows.
    virtual void languageChanged() {}
};

} // namespace aviary
