#pragma once

#include <string>
#include <vector>

// Late-bound automation (COM's IDispatch) by names, for driving the map programs. Only built on
// Windows. Objects are handed around as opaque pointers that the caller releases.
namespace windispatch {

struct Value {
    enum class Type { Bool, Int16, Int32, Text };
    Type type = Type::Int32;
    bool boolean = false;
    short int16 = 0;
    long int32 = 0;
    std::wstring text;
};

// Starts COM on this thread; true when this call must be balanced by finish().
bool start();
void finish();

// A new instance of the class with this programmatic identifier, or nullptr.
void* create(const std::wstring& progId);
void release(void* object);

bool setProperty(void* object, const std::wstring& name, const Value& value);
bool call(void* object, const std::wstring& method, const std::vector<Value>& arguments);
bool getProperty(void* object, const std::wstring& name, Value& value);

// Posts WM_CLOSE, both parameters 0, to the window.
void postClose(long long windowHandle);

} // namespace windispatch
