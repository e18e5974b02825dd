// The sample product's browser executable, kept in the version folder. It stands in for the
// product's browser in the payload and does nothing.
int main()
{
    return 0;
}
