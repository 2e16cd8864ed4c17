// libarchive asks for what a damaged size names, however large, and takes a refusal in its
// stride; the address sanitizer would end the test instead of refusing as malloc does.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
