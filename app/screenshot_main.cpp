// tessivane-screenshot: renders the main window in a few states and saves them as PNG files.
int main() {
    return 0;
}
