UPDATE System SET FirstRun = 0, FirstRunDateInteger = 2147483640;
