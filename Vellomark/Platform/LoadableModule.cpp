#include "Platform/LoadableModule.h"

#include "Platform/AppPaths.h"

#include <QLibrary>

namespace vellomark {

QFunctionPointer LoadableModule::resolve(const char* fileName, const char* symbol, QString* failure)
{
    QLibrary module(AppPaths::modulePath(QString::fromLatin1(fileName)));
    module.setLoadHints(QLibrary::PreventUnloadHint);
    const QFunctionPointer address = module.resolve(symbol);
    if (!address && failure) {
        *failure = module.errorString();
    }
    return address;
}

} // namespace vellomark
