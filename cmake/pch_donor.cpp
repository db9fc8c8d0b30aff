// Builds a precompiled header that other targets of its kind reuse; the
// program form needs a main to link.
int main()
{
    return 0;
}
