/*
 * Calls methods and properties of COM objects by name. setProperty, call and getProperty all go
 * through invoke, which looks up the name's id, packs the arguments as VARIANTs and frees them
 * after the call. start() must succeed on the thread before create(), whose pointer holds one
 * reference for release() to give back; finish() comes after the last release. Failures come back
 * as false or nullptr, without the HRESULT.
 */
#include "platform/WinDispatch.h"

#include <windows.h>

#include <oleauto.h>

namespace windispatch {

namespace {

IDispatch* dispatchOf(void* object) {
    return static_cast<IDispatch*>(object);
}

bool idOf(IDispatch* object, const std::wstring& name, DISPID& id) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name.c_str())};
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

// Fills a VARIANT, which then owns any text it holds.
void toVariant(const Value& value, VARIANT& v) {
    VariantInit(&v);
    switch (value.type) {
    case Value::Type::Bool:
        v.vt = VT_BOOL;
        v.boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Value::Type::Int16:
        v.vt = VT_I2;
        v.iVal = value.int16;
        break;
    case Value::Type::Int32:
        v.vt = VT_I4;
        v.lVal = value.int32;
        break;
    case Value::Type::Text:
        v.vt = VT_BSTR;
        // The length is passed, so a NUL inside the text does not cut it.
        v.bstrVal = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
        break;
    }
}

bool invoke(IDispatch* object, const std::wstring& name, WORD flags, const std::vector<Value>& arguments,
            VARIANT* result) {
    DISPID id = 0;
    if (!idOf(object, name, id))
        return false;
    // The arguments go in reverse order.
    std::vector<VARIANT> args(arguments.size());
    // Automation wants the last argument first: of three, the first goes to args[2].
    for (size_t i = 0; i < arguments.size(); ++i)
        toVariant(arguments[i], args[arguments.size() - 1 - i]);
    DISPPARAMS params = {};
    params.cArgs = static_cast<UINT>(args.size());
    params.rgvarg = args.empty() ? nullptr : args.data();
    DISPID named = DISPID_PROPERTYPUT;
    // A property put has to name its new value DISPID_PROPERTYPUT, or Invoke does not accept it.
    if (flags == DISPATCH_PROPERTYPUT) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named;
    }
    const HRESULT hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
    // Frees the strings toVariant allocated, whether or not the call worked.
    for (VARIANT& v : args)
        VariantClear(&v);
    return SUCCEEDED(hr);
}

} // namespace

bool start() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already started on this thread, and it still needs its own
    // CoUninitialize. A failure must not be balanced.
    return hr == S_OK || hr == S_FALSE;
}

void finish() {
    CoUninitialize();
}

void* create(const std::wstring& progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)))
        return nullptr;
    IDispatch* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

void release(void* object) {
    if (object)
        dispatchOf(object)->Release();
}

bool setProperty(void* object, const std::wstring& name, const Value& value) {
    return invoke(dispatchOf(object), name, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

bool call(void* object, const std::wstring& method, const std::vector<Value>& arguments) {
    VARIANT result;
    VariantInit(&result);
    const bool ok = invoke(dispatchOf(object), method, DISPATCH_METHOD, arguments, &result);
    VariantClear(&result);
    return ok;
}

bool getProperty(void* object, const std::wstring& name, Value& value) {
    VARIANT result;
    VariantInit(&result);
    if (!invoke(dispatchOf(object), name, DISPATCH_PROPERTYGET, {}, &result))
        return false;
    VARIANT asLong;
    VariantInit(&asLong);
    // A result of another type is converted to a 32-bit integer; if that fails, value stays as it
    // was.
    const bool ok = SUCCEEDED(VariantChangeType(&asLong, &result, 0, VT_I4));
    if (ok) {
        value.type = Value::Type::Int32;
        value.int32 = asLong.lVal;
    }
    VariantClear(&asLong);
    VariantClear(&result);
    return ok;
}

void postClose(long long windowHandle) {
    // Queues the message and returns without waiting for the window to close.
    PostMessageA(reinterpret_cast<HWND>(static_cast<INT_PTR>(windowHandle)), WM_CLOSE, 0, 0);
}

} // namespace windispatch
