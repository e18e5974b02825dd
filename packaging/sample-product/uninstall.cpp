// The sample product's uninstaller. The product removes itself through its own uninstaller; this
// sample only stands in for that program in the payload and does nothing.
int main()
{
    return 0;
}
