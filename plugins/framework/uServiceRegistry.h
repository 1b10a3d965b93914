#pragma once
// The service registry shared by the host and the plug-ins: services live in folders named by
// paths such as "/Services/Form/DevPopupMenu", in the order they were registered. A form
// service owns one window of its class, made the first time it is asked for and kept until the
// service is unregistered.

#include "plugins/framework/uPluginIntf.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class TFormService;

class VANTAPLUGIN_EXPORT IService
{
public:
    IService(int AId, QString AsPath, QString AsName);
    virtual ~IService();
    IService(const IService &) = delete;
    IService &operator=(const IService &) = delete;

    int Id() const { return FId; }
    const QString &Path() const { return FsPath; }
    const QString &Name() const { return FsName; }
    virtual TFormService *AsForm() { return nullptr; }

private:
    int FId;
    QString FsPath;
    QString FsName;
};

using TFormFactory = std::function<QDialog *()>;

class VANTAPLUGIN_EXPORT TFormService : public IService
{
public:
    TFormService(int AId, QString AsPath, QString AsName, TFormFactory AFactory);
    ~TFormService() override;

    TFormService *AsForm() override { return this; }
    // The window, made on the first call; nullptr when the factory gives none.
    QDialog *EnsureForm();
    QDialog *Form() const { return FForm; }
    // The window's action operation (made when needed); nullptr when it offers none.
    IPluginAction *Action();
    INotifyReceiver *Receiver();
    // Shows the window modally to the whole application without blocking the caller; AOnClosed
    // runs once when it closes. False when there is no window.
    bool ShowModal(std::function<void()> AOnClosed);

private:
    TFormFactory FFactory;
    QPointer<QDialog> FForm;
};

class VANTAPLUGIN_EXPORT TServiceFolder
{
public:
    explicit TServiceFolder(QString AsPath) : FsPath(std::move(AsPath)) {}
    const QString &Path() const { return FsPath; }
    int Count() const { return static_cast<int>(FItems.size()); }
    IService *Item(int AIndex) const; // nullptr outside 0..Count()-1

private:
    friend class TServiceRegistry;
    QString FsPath;
    std::vector<std::unique_ptr<IService>> FItems;
};

class VANTAPLUGIN_EXPORT TServiceRegistry
{
public:
    // A single-instance form service; nullptr when the folder already holds that name.
    TFormService *RegisterForm(const QString &AsPath, const QString &AsName, TFormFactory AFactory);
    // Removes the service and destroys its window. False when there is none of that name.
    bool Unregister(const QString &AsPath, const QString &AsName);

    // nullptr when no service was ever registered under the path.
    TServiceFolder *FindFolder(const QString &AsPath) const;
    IService *ById(int AId) const;
    int ServiceCount() const;

private:
    std::vector<std::unique_ptr<TServiceFolder>> FFolders;
    int FiNextId = 1;
};

// The one registry of the process.
VANTAPLUGIN_EXPORT TServiceRegistry &PluginRegistry();
