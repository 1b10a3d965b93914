/*
 * Owns the services in folders found by path, and makes the window of a form service when it is
 * first needed. RegisterForm finds or adds the folder and appends the service; Unregister takes it
 * out, and the service's destructor deletes the window. Look-ups are plain scans that return bare
 * pointers, which end with the service.
 */
#include "plugins/framework/uServiceRegistry.h"

#include <QDialog>

IService::IService(int AId, QString AsPath, QString AsName)
    : FId(AId), FsPath(std::move(AsPath)), FsName(std::move(AsName))
{
}

IService::~IService() = default;

TFormService::TFormService(int AId, QString AsPath, QString AsName, TFormFactory AFactory)
    : IService(AId, std::move(AsPath), std::move(AsName)), FFactory(std::move(AFactory))
{
}

// FForm is a QPointer and turns null if the window was deleted elsewhere, so nothing is deleted
// twice.
TFormService::~TFormService()
{
    // The window's code lives in the plug-in library: it must go before the library does.
    delete FForm.data();
}

QDialog *TFormService::EnsureForm()
{
    // A window that was deleted in the meantime is made anew here, since the QPointer is null
    // again.
    if (!FForm && FFactory)
        FForm = FFactory();
    return FForm;
}

IPluginAction *TFormService::Action()
{
    // The interface is no base of QDialog, so it is looked up by the window's run-time type; a
    // null window gives null.
    return dynamic_cast<IPluginAction *>(EnsureForm());
}

INotifyReceiver *TFormService::Receiver()
{
    return dynamic_cast<INotifyReceiver *>(EnsureForm());
}

bool TFormService::ShowModal(std::function<void()> AOnClosed)
{
    QDialog *form = EnsureForm();
    if (form == nullptr)
        return false;
    auto onClosed = std::make_shared<std::function<void()>>(std::move(AOnClosed));
    // The lambda needs the connection that connect() returns only after the lambda was made, so
    // both share it through the heap. AOnClosed is shared the same way, as it outlives this call.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(form, &QDialog::finished, form, [onClosed, connection](int) {
        // The window is kept and shown again, so a connection left in place would run this
        // AOnClosed at later closings too.
        QObject::disconnect(*connection);
        if (*onClosed)
            (*onClosed)();
    });
    // open() would make it modal to its parent only; the host's whole window must wait.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    return true;
}

IService *TServiceFolder::Item(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(AIndex)].get();
}

TFormService *TServiceRegistry::RegisterForm(const QString &AsPath, const QString &AsName,
                                             TFormFactory AFactory)
{
    TServiceFolder *folder = FindFolder(AsPath);
    if (folder == nullptr) {
        FFolders.push_back(std::make_unique<TServiceFolder>(AsPath));
        folder = FFolders.back().get();
    }
    // Names need to be unique only within a folder; the same name under another path is a separate
    // service.
    for (const auto &item : folder->FItems)
        if (item->Name() == AsName)
            return nullptr;
    // Ids count up from 1 across all folders and are not reused, so the id of a removed service
    // does not lead to a later one.
    auto service = std::make_unique<TFormService>(FiNextId++, AsPath, AsName, std::move(AFactory));
    TFormService *raw = service.get();
    folder->FItems.push_back(std::move(service));
    return raw;
}

bool TServiceRegistry::Unregister(const QString &AsPath, const QString &AsName)
{
    TServiceFolder *folder = FindFolder(AsPath);
    if (folder == nullptr)
        return false;
    auto &items = folder->FItems;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)->Name() != AsName)
            continue;
        // Out of the registry first, so that nothing the window does while closing finds it.
        std::unique_ptr<IService> gone = std::move(*it);
        // Drops the emptied slot. The service itself is destroyed on return, when the local
        // pointer goes out of scope, and its window with it.
        items.erase(it);
        return true;
    }
    return false;
}

TServiceFolder *TServiceRegistry::FindFolder(const QString &AsPath) const
{
    for (const auto &folder : FFolders)
        if (folder->Path() == AsPath)
            return folder.get();
    return nullptr;
}

IService *TServiceRegistry::ById(int AId) const
{
    for (const auto &folder : FFolders)
        for (const auto &item : folder->FItems)
            if (item->Id() == AId)
                return item.get();
    return nullptr;
}

int TServiceRegistry::ServiceCount() const
{
    int count = 0;
    for (const auto &folder : FFolders)
        count += folder->Count();
    return count;
}

TServiceRegistry &PluginRegistry()
{
    static TServiceRegistry registry;
    return registry;
}
